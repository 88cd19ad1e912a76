// A game client stand-in speaking the bridge's line protocol over a real
// loopback socket, for tests of the bridge and of what starts it.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace talvo::testing {

class BridgeClient {
 public:
  explicit BridgeClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    EXPECT_TRUE(connected_) << "no bridge on port " << port;
  }
  BridgeClient(const BridgeClient&) = delete;
  BridgeClient& operator=(const BridgeClient&) = delete;
  ~BridgeClient() { ::close(fd_); }

  bool connected() const { return connected_; }
  int fd() const { return fd_; }

  void send(const std::string& bytes) {
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // Ends the client's side of the stream.
  void finish() { ::shutdown(fd_, SHUT_WR); }

  // Everything the bridge writes until it closes the connection (or 10 s pass).
  std::string readUntilClosed() {
    std::string all;
    char buffer[4096];
    pollfd pfd{fd_, POLLIN, 0};
    while (::poll(&pfd, 1, 10000) > 0) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      all.append(buffer, static_cast<size_t>(n));
    }
    return all;
  }
  // One line without its line feed (what arrived within 10 s).
  std::string readLine() {
    std::string line;
    char c;
    pollfd pfd{fd_, POLLIN, 0};
    while (::poll(&pfd, 1, 10000) > 0 && ::read(fd_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace talvo::testing
