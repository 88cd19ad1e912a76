/*
 * Resolves the per-user install root from HOME or the password database, and creates it with
 * owner-only permissions when it is missing.
 */
#include "base/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/unique_fd.h"

namespace talvo {

std::filesystem::path homeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when the limit is indeterminate; 16384 bytes is the fallback buffer then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return {};
}

std::filesystem::path installRoot() {
  std::filesystem::path home = homeDir();
  if (home.empty()) return {};
  return home / "Talvo";
}

Status ensureInstallRoot() {
  std::filesystem::path root = installRoot();
  if (root.empty()) return Error(kNoHomeDirectory);
  // mkdir creates only the last component, so a missing home directory fails here; an existing
  // entry counts as success.
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
    return Error("create install root " + root.string() + ": " + errnoText());
  }
  return okStatus();
}

}  // namespace talvo
