// Remembering a file's SHA-256 for as long as the file provably keeps the
// same bytes, so that a check repeated within one install or one Play need
// not read the same bytes again.
//
// Proof is what Linux can tell without reading: the same file (device and
// inode), its size, and when its data (mtime) and its inode (ctime) last
// changed. Any write moves mtime and ctime, and putting mtime back moves
// ctime; but file systems stamp changes with a coarse clock (a few
// milliseconds; whole seconds on some file systems), so a change within the
// same tick as the one before can leave both as they were. A digest is
// therefore trusted only once that clock has moved past the file's last
// change: from then on any change leaves a stamp of its own. Nothing short of
// setting the system clock back changes a file without that.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace talvo::install {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileIdentity of(const struct stat& info);
  bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
  bool operator==(const FileIdentity& other) const;
};

// Whether every change after `now` (a reading of the coarse real-time clock)
// must stamp a file whose last change reads `changed` with another time.
// A stamp's tick is judged by its digits: nanoseconds 0 means a file system
// that keeps whole seconds (two on some), so three seconds must pass; a
// stamp ending in n decimal zeros may have been cut to 10^n ns. Pure.
bool laterChangesAreVisible(const timespec& changed, const timespec& now);

// Up to kCapacity files (the client and the clients being installed or
// restored beside it). Thread-safe: one lock guards the entries and the
// count; it is never held while a file is read or while waiting.
class FileDigestMemo {
 public:
  using Clock = std::function<timespec()>;
  static constexpr size_t kCapacity = 8;
  // The longest wait for the clock to pass a file's last change: one tick
  // is a few milliseconds; a file system with second stamps is not waited
  // for, its files are simply read again.
  static constexpr std::chrono::milliseconds kMaxWait{50};

  // CLOCK_REALTIME_COARSE: the clock Linux stamps file changes with.
  static timespec coarseNow();

  explicit FileDigestMemo(Clock now = coarseNow) : now_(std::move(now)) {}

  // The SHA-256 of the regular file open as `fd`, at offset 0; `info` is its
  // fstat. Reads the file unless its digest is remembered for this identity
  // (a file changed moments ago is read only after the clock has passed the
  // change, at most kMaxWait later, so that its digest can be remembered).
  // Errors as descriptorSHA256, or "PATH changed while it was hashed".
  Result<std::string> digest(int fd, const struct stat& info, const std::filesystem::path& shownPath);

  // Remembers `sha256` for the regular file open as `fd`, whose bytes were
  // all hashed on their way in (a download into a private staging
  // directory), once the clock has passed its last change. False when it
  // was not remembered (the file can't be examined, or the wait would be too
  // long); the file is then simply read at its next check.
  bool remember(int fd, const std::string& sha256);

  // Renames `from` to `to` (the errors of renameEntry). When the digest of
  // the file at `from` is remembered and the rename is the only change the
  // file shows at `to` (same file, size and mtime), the digest stays
  // remembered for it there.
  Status rename(const std::filesystem::path& from, const std::filesystem::path& to);

  // The remembered digest of the file at `path` (links followed) when it is
  // the same unchanged file; nothing otherwise. Reads no data.
  std::optional<std::string> known(const std::filesystem::path& path);

  // Forgets every digest: the next check of any file reads it.
  void forget();

  // How many digests were answered from memory; for tests and benchmarks.
  size_t reuses() const;

 private:
  struct Entry {
    FileIdentity identity;
    std::string sha256;
  };

  // Waits (at most kMaxWait) until changes after now would be visible on a
  // file whose last change reads `changed`; the clock reading then, or
  // nothing when that is too long.
  std::optional<timespec> waitUntilVisible(const timespec& changed);
  std::optional<std::string> lookup(const FileIdentity& identity);
  void store(const FileIdentity& identity, const std::string& sha256);

  Clock now_;
  mutable std::mutex mu_;  // guards the fields below
  std::vector<Entry> entries_;
  size_t reuses_ = 0;
};

// The memo that the client checks of one process share. Play forgets it
// when it begins, so every launch reads the client once.
FileDigestMemo& clientDigestMemo();

}  // namespace talvo::install
