// Who owns a loopback TCP socket, as the kernel tells it: our own listeners
// and peers, sockets nobody holds any more, and sockets of a second user.
#include "base/socket_owner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/unique_fd.h"
#include "tests/support/foreign_user.h"
#include "tests/support/loopback.h"

namespace talvo {
namespace {

using testing::connectTo;

struct Loopback {
  UniqueFd listener;
  int port = 0;
};

// sin_port stays zero from value-initialisation, so the kernel picks a free port. getsockname
// reads it back in network byte order, hence ntohs.
Loopback listenLoopback() {
  Loopback made;
  made.listener = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(made.listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(made.listener.get(), 4), 0);
  ::getsockname(made.listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
  made.port = ntohs(address.sin_port);
  return made;
}

TEST(SocketOwner, OurOwnListenerAndPeers) {
  Loopback server = listenLoopback();
  auto listener = loopbackListenerOwner(static_cast<uint16_t>(server.port));
  ASSERT_TRUE(listener.ok()) << listener.message();
  EXPECT_EQ(*listener, ::geteuid());

  UniqueFd client = connectTo(server.port);
  // Until it is accepted, the server's end has no process holding it.
  EXPECT_EQ(loopbackPeerOwner(client.get()).message(), "peer lookup: the peer no longer holds its socket");
  UniqueFd accepted(::accept4(server.listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  // Once the connection is accepted, this process holds both ends, so each side's peer is owned by
  // our effective uid.
  for (int fd : {client.get(), accepted.get()}) {
    auto owner = loopbackPeerOwner(fd);
    ASSERT_TRUE(owner.ok()) << owner.message();
    EXPECT_EQ(*owner, ::geteuid());
  }
  // A peer that has closed its end can't be told apart from a stranger.
  client.reset();
  EXPECT_EQ(loopbackPeerOwner(accepted.get()).message(), "peer lookup: the peer no longer holds its socket");
}

// A closed listener, an unconnected socket and an invalid descriptor each yield an error, never an
// owner.
TEST(SocketOwner, FailsClosed) {
  Loopback server = listenLoopback();
  uint16_t port = static_cast<uint16_t>(server.port);
  server.listener.reset();
  EXPECT_EQ(loopbackListenerOwner(port).message(), "listener lookup: nothing listens on port " + std::to_string(port));
  UniqueFd unconnected(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  EXPECT_FALSE(loopbackPeerOwner(unconnected.get()).ok());
  EXPECT_FALSE(loopbackPeerOwner(-1).ok());
}

TEST(SocketOwner, SocketsOfASecondUser) {
  // Acting as a second user is needed here; without it the test is skipped.
  if (!testing::canActAsAnotherUser()) GTEST_SKIP() << testing::kNeedsRoot;
  testing::ForeignProcess foreignServer(testing::foreignListener());
  ASSERT_TRUE(foreignServer.started());
  // The foreign listener reports its port as its first line of output.
  int port = std::stoi(foreignServer.readLine());
  auto listener = loopbackListenerOwner(static_cast<uint16_t>(port));
  ASSERT_TRUE(listener.ok()) << listener.message();
  EXPECT_EQ(*listener, testing::kForeignUid);

  Loopback server = listenLoopback();
  testing::ForeignProcess foreignClient(testing::foreignClient(server.port, ""));
  // accept blocks until the foreign client has connected.
  UniqueFd accepted(::accept4(server.listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  auto peer = loopbackPeerOwner(accepted.get());
  ASSERT_TRUE(peer.ok()) << peer.message();
  EXPECT_EQ(*peer, testing::kForeignUid);
}

}  // namespace
}  // namespace talvo
