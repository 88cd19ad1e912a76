/*
 * Thin wrappers over POSIX and std::filesystem calls that turn failures into Error texts naming
 * the operation and the path.
 */
#include "install/fs_ops.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/unique_fd.h"

namespace talvo::install {

Status makeDirectories(const std::filesystem::path& path, mode_t mode) {
  std::filesystem::path partial;
  for (const auto& part : path.lexically_normal()) {
    partial /= part;
    // Normalizing keeps a trailing separator as an empty last element, so "a/b/" yields "a", "b",
    // "".
    if (part.empty()) continue;  // a trailing separator
    // EEXIST is accepted for any entry, even a file, so the final stat checks that the whole path
    // is a directory.
    if (::mkdir(partial.c_str(), mode) == 0 || errno == EEXIST) continue;
    return Error("mkdir " + partial.string() + ": " + errnoText());
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return Error("mkdir " + path.string() + ": " + errnoText());
  if (!S_ISDIR(info.st_mode)) return Error("mkdir " + path.string() + ": not a directory");
  return okStatus();
}

bool entryExists(const std::filesystem::path& path) {
  struct stat info {};
  // lstat, so a dangling symbolic link still counts.
  return ::lstat(path.c_str(), &info) == 0;
}

Status removeTree(const std::filesystem::path& path) {
  std::error_code error;
  // remove_all reports no error when nothing exists at `path`.
  std::filesystem::remove_all(path, error);
  if (error) return Error("remove " + path.string() + ": " + error.message());
  return okStatus();
}

Status renameEntry(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return Error("rename " + from.string() + " " + to.string() + ": " + errnoText());
  }
  return okStatus();
}

}  // namespace talvo::install
