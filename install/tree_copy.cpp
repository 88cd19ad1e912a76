/*
 * Copies a directory tree with POSIX calls. copyTree examines each entry with lstat, so links are
 * seen as links, and walks names in sorted order. It recurses into directories, recreates symlinks
 * from their target text, and hands regular files to copyRegularFile. That function streams the
 * data in fixed chunks through copyData, then syncs and closes. Each step returns the first error,
 * and only copyRegularFile removes what it half-wrote.
 */
#include "install/tree_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "base/unique_fd.h"

namespace talvo::install {
namespace {

// 64 KiB per read; one buffer is allocated for each copied file.
constexpr size_t kCopyChunk = 64 * 1024;

Status lstatEntry(const std::filesystem::path& path, struct stat& info) {
  if (::lstat(path.c_str(), &info) != 0) return Error("lstat " + path.string() + ": " + errnoText());
  return okStatus();
}

// The whole listing is collected before sorting, so the copy order depends only on names and not
// on the directory's own order; for example "b", "a" become "a", "b". Any iteration error ends the
// listing and the partial list is dropped.
Result<std::vector<std::filesystem::path>> sortedEntries(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  if (error) return Error("read directory " + directory.string() + ": " + error.message());
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  return entries;
}

Status copyData(int from, int to, const std::filesystem::path& source, const std::filesystem::path& destination) {
  std::vector<char> buffer(kCopyChunk);
  while (true) {
    ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error("read " + source.string() + ": " + errnoText());
    }
    // A read of 0 is end of file, by which point every byte has been written.
    if (n == 0) return okStatus();
    if (Status written = writeAll(to, std::string_view(buffer.data(), static_cast<size_t>(n))); !written) {
      return written.error().wrap("write " + destination.string());
    }
  }
}

}  // namespace

Status copyRegularFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                       mode_t fallbackMode) {
  UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.valid()) return Error("open " + source.string() + ": " + errnoText());
  // Only the permission bits are kept, with type and set-id bits masked off; fstat on the open
  // descriptor replaces the fallback when it succeeds.
  mode_t mode = fallbackMode & 0777;
  struct stat info {};
  if (::fstat(from.get(), &info) == 0) mode = info.st_mode & 0777;

  // O_EXCL turns an existing destination into an error instead of overwriting it.
  UniqueFd to(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!to.valid()) return Error("open " + destination.string() + ": " + errnoText());
  Status copied = copyData(from.get(), to.get(), source, destination);
  // Sync and close errors count only if the copy itself succeeded, so the first error is the one
  // reported; a close error can carry a deferred write failure.
  if (copied && ::fsync(to.get()) != 0) copied = Error("sync " + destination.string() + ": " + errnoText());
  if (Status closed = to.close(); copied && !closed) copied = closed.error().wrap("close " + destination.string());
  if (!copied) ::unlink(destination.c_str());
  return copied;
}

Status copyTree(const std::filesystem::path& source, const std::filesystem::path& destination) {
  struct stat info {};
  if (Status examined = lstatEntry(source, info); !examined) return examined;
  if (!S_ISDIR(info.st_mode)) return Error("source is not a directory: " + source.string());
  // mkdir fails when the destination already exists, which enforces that it must be new; the mode
  // it gets is still reduced by the umask.
  if (::mkdir(destination.c_str(), info.st_mode & 0777) != 0) {
    return Error("mkdir " + destination.string() + ": " + errnoText());
  }
  Result<std::vector<std::filesystem::path>> entries = sortedEntries(source);
  if (!entries) return entries.error();
  for (const auto& entry : *entries) {
    std::filesystem::path target = destination / entry.filename();
    struct stat entryInfo {};
    if (Status examined = lstatEntry(entry, entryInfo); !examined) return examined;
    if (S_ISDIR(entryInfo.st_mode)) {
      if (Status copied = copyTree(entry, target); !copied) return copied;
    } else if (S_ISLNK(entryInfo.st_mode)) {
      std::error_code error;
      std::filesystem::path link = std::filesystem::read_symlink(entry, error);
      if (error) return Error("readlink " + entry.string() + ": " + error.message());
      // The link text is written back exactly as read, relative or absolute, and is never
      // resolved.
      if (::symlink(link.c_str(), target.c_str()) != 0) return Error("symlink " + target.string() + ": " + errnoText());
    } else if (S_ISREG(entryInfo.st_mode)) {
      if (Status copied = copyRegularFile(entry, target, entryInfo.st_mode & 0777); !copied) return copied;
    } else {
      return Error("unsupported bundled runtime entry: " + entry.string());
    }
  }
  return okStatus();
}

}  // namespace talvo::install
