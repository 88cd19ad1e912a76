// File descriptors: one owner per descriptor, closed on every way out unless
// it was closed explicitly first (so a close error can still be reported),
// and whole writes.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace talvo {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held (ignoring errors) and holds `fd` instead.
  void reset(int fd = -1) {
    if (fd_ >= 0 && fd_ != fd) ::close(fd_);
    fd_ = fd;
  }

  // Closes now; the error text when close failed (it may be the first call to
  // see a deferred write error).
  Status close() {
    int fd = release();
    if (fd >= 0 && ::close(fd) != 0) return Error(std::strerror(errno));
    return okStatus();
  }

 private:
  int fd_;
};

// The text of an errno value; by default of the current one.
inline std::string errnoText(int error = errno) { return std::strerror(error); }

// Writes every byte, retrying interrupted and partial writes.
inline Status writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error(errnoText());
    }
    if (n == 0) return Error("short write");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return okStatus();
}

}  // namespace talvo
