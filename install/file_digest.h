// SHA-256 of a file, streamed so that files of any size hash in constant
// memory. Used by every verification of installed material.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"

namespace talvo::install {

// 64 lower-case hexadecimal characters, or "open PATH: cause" / "read PATH:
// cause". Any thread.
Result<std::string> fileSHA256(const std::filesystem::path& path);

// The same for a file already open as `fd`, read from its current offset to
// the end; `shownPath` names it in errors.
Result<std::string> descriptorSHA256(int fd, const std::filesystem::path& shownPath);

// What Linux can tell of a file's content without reading it: which file it
// is, its size, and when its data and its inode last changed. Nothing short
// of setting the system clock writes a file without moving its ctime.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileIdentity of(const struct stat& info);
  bool operator==(const FileIdentity& other) const;
};

// Remembers the digest of the last file it hashed, so that a check repeated
// within one Play (before the game starts) need not read the same bytes a
// second time. A digest is reused only for the same file with the same
// identity, and remembered only when the file's last change lies far enough
// in the past that a later write must move its ctime: file-system clocks
// tick coarsely (a few milliseconds, two seconds on some file systems), and
// a write within the tick of an earlier one would leave ctime as it was.
// Thread-safe.
class FileDigestMemo {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  static constexpr std::chrono::seconds kSettled{3};

  explicit FileDigestMemo(Clock now = std::chrono::system_clock::now) : now_(std::move(now)) {}

  // The SHA-256 of the regular file open as `fd`, at offset 0; `info` is its
  // fstat. Reads the file unless its digest is remembered for this identity.
  // Errors as descriptorSHA256, or "PATH changed while it was hashed".
  Result<std::string> digest(int fd, const struct stat& info, const std::filesystem::path& shownPath);

  // How many digests were answered from memory; for tests and benchmarks.
  size_t reuses() const;

 private:
  Clock now_;
  mutable std::mutex mu_;  // guards the fields below
  std::optional<FileIdentity> identity_;
  std::string digest_;
  size_t reuses_ = 0;
};

// The memo that the client checks of one process share.
FileDigestMemo& clientDigestMemo();

}  // namespace talvo::install
