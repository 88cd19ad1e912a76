// Shared by the libFuzzer harnesses: a property check that stops the fuzzer
// with a message (a failed property is a finding like a crash), and a socket
// that serves fixed bytes to the readers that take a descriptor.
#pragma once

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/unique_fd.h"

namespace talvo::fuzz {

[[noreturn]] inline void propertyFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : ::talvo::fuzz::propertyFailed(#condition, __FILE__, __LINE__))

// A connected socket pair whose reading end yields `bytes` and then the end of
// the stream. `bytes` must fit the socket's buffer (a harness keeps its input
// below kMaxSocketBytes).
inline constexpr size_t kMaxSocketBytes = 64 * 1024;

class FedSocket {
 public:
  explicit FedSocket(std::string_view bytes) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      propertyFailed("socketpair", __FILE__, __LINE__);
    reader_.reset(ends[0]);
    UniqueFd writer(ends[1]);
    if (!writeAll(writer.get(), bytes)) propertyFailed("write to the socket", __FILE__, __LINE__);
  }
  int fd() const { return reader_.get(); }

 private:
  UniqueFd reader_;
};

}  // namespace talvo::fuzz
