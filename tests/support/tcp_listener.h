// A loopback TCP listener on a port the system picks, for tests that need a
// reachable (or, closed again, an unreachable) host:port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "base/unique_fd.h"

namespace talvo::testing {

class TcpListener {
 public:
  // `backlog` 0 with a connection left waiting makes the next connects hang:
  // the kernel drops their handshakes, as a filtered port would.
  explicit TcpListener(int backlog = 8) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_.get(), backlog) == 0 &&
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  uint16_t port() const { return port_; }  // 0 when the listener could not be made
  void close() { fd_.reset(); }

 private:
  UniqueFd fd_;
  uint16_t port_ = 0;
};

}  // namespace talvo::testing
