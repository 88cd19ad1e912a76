#include "install/runtime_install.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "app/config/launcher_log.h"
#include "install/artifact_check.h"
#include "install/download_flow.h"
#include "install/file_digest.h"
#include "install/fs_ops.h"
#include "install/payload_root.h"
#include "install/runtime_lock.h"
#include "install/runtime_seed.h"
#include "install/unzip.h"

namespace talvo::install {
namespace {

const std::string kInstalled = "Installed · Temurin 21";

bool isExtractedRuntimeName(const std::string& name) {
  return name.starts_with("jdk-") && name.find("-jre") != std::string::npos;
}

// The directories an archive unpacks to, in name order.
std::vector<std::filesystem::path> extractedRuntimeDirectories(const std::filesystem::path& installRoot) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(installRoot, error), end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    if (isExtractedRuntimeName(it->path().filename().string()) && it->is_directory(kindError)) {
      found.push_back(it->path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string unixSeconds() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

Status downloadAndUnpack(const RuntimeArchive& archive, const std::filesystem::path& installRoot,
                         const ProgressSink& sink) {
  // Fail closed: an archive without an expected digest is never trusted, so
  // there is no point in fetching it.
  if (trimDigest(archive.sha256).size() != 64) return Error("no expected SHA-256 for " + archive.name);
  if (Status made = makeDirectories(installRoot, 0700); !made) return made;

  std::filesystem::path archivePath = installRoot / archive.name;
  // The time stamp makes every attempt a new URL, so no cache between us and
  // the services can hand back a stale archive.
  std::string url = archive.url + "?t=" + unixSeconds();
  if (Status downloaded = downloadFlow(url, archivePath, "Downloading Java runtime", 0, "", archive.maxBytes, sink);
      !downloaded) {
    return downloaded;
  }
  Result<std::string> digest = fileSHA256(archivePath);
  if (!digest) return digest.error();
  if (!sameDigest(*digest, trimDigest(archive.sha256))) {
    (void)removeTree(archivePath);
    return Error("downloaded artifact SHA-256 mismatch");
  }

  report(sink, "Extracting", "Preparing files…", 0);
  // The unpacked home is found by its name below; a directory of that kind
  // left by an interrupted install could be taken for it.
  for (const auto& leftover : extractedRuntimeDirectories(installRoot)) (void)removeTree(leftover);
  if (Status unpacked = unzipTo(archivePath, installRoot, sink); !unpacked) return unpacked;
  (void)removeTree(archivePath);

  std::vector<std::filesystem::path> unpacked = extractedRuntimeDirectories(installRoot);
  if (!unpacked.empty()) (void)renameEntry(unpacked.front(), installRoot / "jre");
  return okStatus();
}

}  // namespace

RuntimeProvision defaultRuntimeProvision() { return {bundledPayloadRoot(), jreArchive("linux", "amd64")}; }

Status ensureJREFrom(const RuntimeProvision& provision, const std::filesystem::path& installRoot,
                     const std::filesystem::path& javaBin, const ProgressSink& sink) {
  std::lock_guard hold(runtimeLock());
  std::filesystem::path home = installRoot / "jre";
  if (entryExists(javaBin) && jreLooksValid(home)) {
    report(sink, "Java runtime", kInstalled, 100);
    return okStatus();
  }

  report(sink, "Installing Java runtime", "Checking signed package payload", 0);
  Result<bool> seeded = seedBundledJREFrom(provision.payloadRoot, installRoot);
  if (!seeded) {
    logLine("bundled JRE seed failed: " + seeded.message());
  } else if (*seeded) {
    report(sink, "Java runtime", "Installed from package · Temurin 21", 100);
    return okStatus();
  }

  if (entryExists(home)) {
    logLine("JRE looks broken — wiping for re-install");
    report(sink, "Repairing", "Removing corrupted install…", 0);
    (void)removeTree(home);
  }

  report(sink, "Installing Java runtime", "First-run install — ~47 MB", 0);
  if (!provision.archive) return provision.archive.error();
  if (Status installed = downloadAndUnpack(*provision.archive, installRoot, sink); !installed) return installed;
  // Verified again where it lies: a move that failed, or an archive without
  // a runtime in it, must not be reported as installed.
  if (!entryExists(javaBin) || !jreLooksValid(home)) return Error("Java runtime is incomplete after install");
  report(sink, "Java runtime", kInstalled, 100);
  return okStatus();
}

Status ensureJRE(const std::filesystem::path& installRoot, const std::filesystem::path& javaBin,
                 const ProgressSink& sink) {
  return ensureJREFrom(defaultRuntimeProvision(), installRoot, javaBin, sink);
}

}  // namespace talvo::install
