// A file written once from front to back (a download), whose dirty pages go
// to the disk while later bytes are still arriving.
//
// Left to itself the kernel starts writing a new file's pages only when the
// system's dirty memory passes its background threshold (gigabytes on a
// machine with much memory) or after half a minute, so a whole download sits
// in memory until the final fsync, which then writes all of it while the
// caller waits. Here each completed stretch of kWritebackStretch bytes is
// handed to the disk at once (sync_file_range WRITE), and the stretch before
// it is waited for, so at most about two stretches are dirty at any time and
// the final sync finds little left. The final fsync is still the caller's:
// only it makes the data and the file's size durable.
//
// Not thread-safe; one writer per file.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "base/unique_fd.h"

namespace talvo {

inline constexpr int64_t kWritebackStretch = 8LL * 1024 * 1024;

class WritebackFile {
 public:
  WritebackFile() = default;
  // `fd` is an empty regular file, open for writing at offset 0, written
  // only through this object from now on.
  explicit WritebackFile(UniqueFd fd) : fd_(std::move(fd)) {}

  bool valid() const { return fd_.valid(); }
  int get() const { return fd_.get(); }
  int64_t written() const { return written_; }

  // Appends every byte of `bytes`, then starts the writeback of each
  // stretch this completed. Errors: the write's cause ("short write", the
  // system's text), or "writeback: cause" when the disk reported a failure
  // for an earlier stretch (such a failure is reported once, to whoever
  // waits first, so it must not be dropped here).
  Status write(std::string_view bytes);

  // fsync: data and size on stable storage. Errors: the system's text.
  Status sync();

  // Closes the file now (its error, if any, is returned); the destructor
  // closes it otherwise.
  Status close() { return fd_.close(); }

 private:
  Status startWriteback();

  UniqueFd fd_;
  int64_t written_ = 0;
  int64_t handedOver_ = 0;  // bytes whose writeback was started
};

}  // namespace talvo
