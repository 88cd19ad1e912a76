/*
 * Wraps stat, lstat and fstat into FileInfo. Every result goes through fromStat, so all callers
 * get the same size, time and type fields, and errors read "stat PATH: cause".
 */
#include "session/file_info.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace talvo::session {
namespace {

FileInfo fromStat(const struct stat& st) {
  FileInfo info;
  info.size = static_cast<int64_t>(st.st_size);
  // Seconds and nanoseconds are summed first, then converted to the clock's own duration, which
  // may truncate if that is coarser than nanoseconds.
  info.modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  info.directory = S_ISDIR(st.st_mode);
  info.regular = S_ISREG(st.st_mode);
  return info;
}

Error statError(const std::filesystem::path& path, int error) {
  return Error("stat " + path.string() + ": " + std::strerror(error));
}

}  // namespace

Result<FileInfo> statFile(const std::filesystem::path& path, Links links) {
  struct stat st {};
  int rc = links == Links::follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  // errno is passed on straight after the failed call, before any other call could change it.
  if (rc != 0) return statError(path, errno);
  return fromStat(st);
}

Result<FileInfo> statDescriptor(int fd, const std::filesystem::path& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return statError(path, errno);
  return fromStat(st);
}

}  // namespace talvo::session
