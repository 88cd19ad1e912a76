/*
 * Installs the Java runtime shipped in the package payload into the install root. The payload's
 * "jre" is copied to a staging directory and checked there. The current home is then parked under
 * a rollback name, and the staged copy is renamed into place. If that rename fails, the parked
 * home is renamed back, so a failed seed leaves the home as it was.
 */
#include "install/runtime_seed.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "app/config/launcher_log.h"
#include "base/unique_fd.h"
#include "install/fs_ops.h"
#include "install/payload_root.h"
#include "install/runtime_layout.h"
#include "install/tree_copy.h"

namespace talvo::install {

Result<bool> seedBundledJREFrom(const std::filesystem::path& payloadRoot, const std::filesystem::path& installRoot,
                                const RenameEntry& rename) {
  // No payload is not an error. False tells the caller to fall back to downloading.
  if (payloadRoot.empty()) return false;
  std::filesystem::path source = payloadRoot / "jre";
  if (!jreLooksValid(source)) return Error("bundled Java runtime is incomplete");
  if (Status made = makeDirectories(installRoot, 0700); !made) {
    return made.error().wrap("create runtime install directory");
  }
  std::filesystem::path home = installRoot / "jre";
  std::filesystem::path staged = installRoot / "jre.bundle-staged";
  // Leftovers of an interrupted seed are cleared first, so the copy starts from an empty staging
  // path.
  std::filesystem::path rollback = installRoot / "jre.bundle-rollback";
  (void)removeTree(staged);
  (void)removeTree(rollback);

  // Copying into staging leaves the live home untouched until a complete copy exists.
  if (Status copied = copyTree(source, staged); !copied) {
    (void)removeTree(staged);
    return copied.error().wrap("stage bundled Java runtime");
  }
  if (!jreLooksValid(staged)) {
    (void)removeTree(staged);
    return Error("staged bundled Java runtime is incomplete");
  }

  struct stat info {};
  // lstat does not follow a symbolic link, so a link at the home is itself parked. ENOENT simply
  // means there is nothing to park.
  if (::lstat(home.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      Error inspect("lstat " + home.string() + ": " + errnoText());
      (void)removeTree(staged);
      return inspect.wrap("inspect Java runtime target");
    }
  } else if (Status parked = rename(home, rollback); !parked) {
    (void)removeTree(staged);
    return parked.error().wrap("prepare Java runtime rollback");
  }

  // On failure the parked home is renamed back, but only if parking actually happened.
  if (Status installed = rename(staged, home); !installed) {
    if (entryExists(rollback)) (void)rename(rollback, home);
    (void)removeTree(staged);
    return installed.error().wrap("install bundled Java runtime");
  }
  (void)removeTree(rollback);
  logLine("seeded signed-package Java runtime");
  return true;
}

Result<bool> seedBundledJRE(const std::filesystem::path& installRoot) {
  return seedBundledJREFrom(bundledPayloadRoot(), installRoot);
}

}  // namespace talvo::install
