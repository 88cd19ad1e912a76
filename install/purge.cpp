/*
 * Deletes the game cache directory or a single JAR on request and reports every outcome as a
 * PurgeResult. Each purge checks the gate first and only then looks at the target. The cache purge
 * walks the tree to total entries and sizes before calling removeTree and makeDirectories, so the
 * figures describe what existed before deletion. refused, failed and notFound build the
 * non-success shapes, and to_json maps the record to its JSON keys.
 */
#include "install/purge.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "install/fs_ops.h"

namespace talvo::install {
namespace {

constexpr char kLaunchInProgress[] = "game launch is in progress — wait for Play to finish before purging";

// Must be called right after the failing system call, before anything else can change errno.
std::string cause() { return std::strerror(errno); }

// A refusal leaves Path empty and OK false.
PurgeResult refused(std::string error) {
  PurgeResult result;
  result.Error = std::move(error);
  return result;
}

// bytes and files default to 0, so failures before or during the walk report no counts.
PurgeResult failed(const std::filesystem::path& path, std::string error, int64_t bytes = 0, int files = 0) {
  PurgeResult result;
  result.Path = path.string();
  result.BytesFreed = bytes;
  result.FilesRemoved = files;
  result.Error = std::move(error);
  return result;
}

// A missing target counts as success, flagged through NotFound.
PurgeResult notFound(const std::filesystem::path& path) {
  PurgeResult result;
  result.OK = true;
  result.NotFound = true;
  result.Path = path.string();
  return result;
}

struct Totals {
  int64_t bytes = 0;
  int files = 0;
};

// Adds up every entry below `dir` in lexical order, descending into
// directories but never through symbolic links. Errors: "open PATH: cause",
// "lstat PATH: cause".
std::string walk(const std::filesystem::path& dir, Totals& totals) {
  // The deleter closes the directory on every return path.
  std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), ::closedir);
  if (!handle) return "open " + dir.string() + ": " + cause();
  std::vector<std::string> names;
  // readdir returns null both at the end and on error; errno is reset before each call so only a
  // nonzero value afterwards means a real failure.
  errno = 0;
  while (dirent* entry = ::readdir(handle.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  if (errno != 0) return "readdir " + dir.string() + ": " + cause();
  // Closed before recursing, so open handles do not pile up with the depth of the tree.
  handle.reset();
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    std::filesystem::path path = dir / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "lstat " + path.string() + ": " + cause();
    // Every entry counts, directories included, but only non-directories add their size. A tree
    // holding "sub/" with a 10-byte file gives 2 files and 10 bytes. lstat counts a link by itself
    // and never follows it.
    ++totals.files;
    if (S_ISDIR(info.st_mode)) {
      // The first error anywhere below aborts the whole walk.
      if (std::string error = walk(path, totals); !error.empty()) return error;
    } else {
      totals.bytes += static_cast<int64_t>(info.st_size);
    }
  }
  return {};
}

}  // namespace

void to_json(Json& json, const PurgeResult& result) {
  json = Json::object();
  json["ok"] = result.OK;
  // "notFound" and "error" appear only when set; the other keys are always written.
  if (result.NotFound) json["notFound"] = true;
  json["path"] = result.Path;
  json["bytesFreed"] = result.BytesFreed;
  json["filesRemoved"] = result.FilesRemoved;
  if (!result.Error.empty()) json["error"] = result.Error;
}

PurgeResult purgeCacheDir(const std::filesystem::path& cacheDir, PurgeGate gate) {
  // The gate is checked before the path is looked at, so refusals carry an empty Path.
  if (gate.gameRunning) {
    return refused("game is running — close the client first (purge locks main_file_cache.dat on Windows)");
  }
  if (gate.launchInProgress) return refused(kLaunchInProgress);
  if (cacheDir.empty()) return refused("could not resolve user home directory");

  struct stat info {};
  // lstat does not follow a link, so a symbolic link here is not a directory and is refused below.
  if (::lstat(cacheDir.c_str(), &info) != 0) {
    if (errno == ENOENT) return notFound(cacheDir);
    return failed(cacheDir, "lstat " + cacheDir.string() + ": " + cause());
  }
  if (!S_ISDIR(info.st_mode)) return failed(cacheDir, "cache path is not a directory");

  Totals totals;
  // A failed walk returns before removeTree, so nothing is deleted and both counts stay 0.
  if (std::string error = walk(cacheDir, totals); !error.empty()) return failed(cacheDir, error);
  if (Status removed = removeTree(cacheDir); !removed.ok()) {
    // If removal fails after the walk, the pre-deletion totals are still reported alongside the
    // error.
    return failed(cacheDir, removed.message(), totals.bytes, totals.files);
  }
  // Recreates the directory empty so that its path still exists afterwards.
  if (Status made = makeDirectories(cacheDir, 0755); !made.ok()) {
    return failed(cacheDir, made.message(), totals.bytes, totals.files);
  }
  PurgeResult result;
  result.OK = true;
  result.Path = cacheDir.string();
  result.BytesFreed = totals.bytes;
  result.FilesRemoved = totals.files;
  return result;
}

PurgeResult purgeJarAt(const std::filesystem::path& path, const std::string& label, PurgeGate gate) {
  if (gate.gameRunning) return refused("game is running — close the client first (JVM holds " + label + " open)");
  if (gate.launchInProgress) return refused(kLaunchInProgress);

  struct stat info {};
  // stat follows links, unlike the cache purge, so the size is that of the file a link points to.
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return notFound(path);
    return failed(path, "stat " + path.string() + ": " + cause());
  }
  // Read before unlink because this is the size reported as freed.
  int64_t size = static_cast<int64_t>(info.st_size);
  // ENOENT here means the file vanished between stat and unlink, and it counts as removed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failed(path, "remove " + path.string() + ": " + cause());
  // Confirms afterwards that nothing remains at the path.
  if (entryExists(path)) return failed(path, "file still present after delete — antivirus or file lock?");
  PurgeResult result;
  result.OK = true;
  result.Path = path.string();
  result.BytesFreed = size;
  result.FilesRemoved = 1;
  return result;
}

}  // namespace talvo::install
