#include "base/writeback_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace talvo {
namespace {

int syncRange(int fd, int64_t offset, int64_t length, unsigned int flags) {
  int result = 0;
  do {
    result = ::sync_file_range(fd, offset, length, flags);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

Status WritebackFile::write(std::string_view bytes) {
  if (Status written = writeAll(fd_.get(), bytes); !written) return written;
  written_ += static_cast<int64_t>(bytes.size());
  return startWriteback();
}

Status WritebackFile::startWriteback() {
  while (written_ - handedOver_ >= kWritebackStretch) {
    // The completed stretch starts on its way; the previous one, started a
    // stretch ago, has usually finished already, and waiting for it keeps
    // the dirty pages of this file bounded when the disk is the slower end.
    if (syncRange(fd_.get(), handedOver_, kWritebackStretch, SYNC_FILE_RANGE_WRITE) != 0) {
      return Error("writeback: " + errnoText());
    }
    if (handedOver_ >= kWritebackStretch) {
      unsigned int wait = SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
      if (syncRange(fd_.get(), handedOver_ - kWritebackStretch, kWritebackStretch, wait) != 0) {
        return Error("writeback: " + errnoText());
      }
    }
    handedOver_ += kWritebackStretch;
  }
  return okStatus();
}

Status WritebackFile::sync() {
  if (::fsync(fd_.get()) != 0) return Error(errnoText());
  return okStatus();
}

}  // namespace talvo
