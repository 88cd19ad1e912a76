// The hand-off listener and its client against each other on the loopback
// interface: what each kind of line does, peers that misbehave, the port
// file, and the second start that passes its link on.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/config/launcher_log.h"
#include "base/unique_fd.h"
#include "identity/handoff_client.h"
#include "identity/handoff_connection.h"
#include "identity/handoff_listener.h"
#include "identity/instance_lock.h"
#include "identity/session_state.h"
#include "tests/support/foreign_user.h"
#include "tests/support/loopback.h"
#include "tests/unit/app/recording_context.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::identity {
namespace {

using testing::connectTo;

using namespace std::chrono_literals;
using testing::readFile;
using testing::RecordingContext;
using testing::TempHome;
using testing::writeFile;
using Ops = std::vector<std::string>;

// Blocks until the other side closes (or `limit` passes); true on close.
bool waitForClose(int fd, std::chrono::milliseconds limit) {
  pollfd waiting{fd, POLLIN, 0};
  if (::poll(&waiting, 1, static_cast<int>(limit.count())) <= 0) return false;
  char byte;
  return ::recv(fd, &byte, 1, 0) <= 0;
}

// The instance lock as a running launcher holds it: on a descriptor of its
// own, so this process's claim finds it held elsewhere.
UniqueFd holdInstanceLock() {
  std::filesystem::create_directories(instanceLockFile().parent_path());
  UniqueFd fd(::open(instanceLockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  EXPECT_EQ(::flock(fd.get(), LOCK_EX | LOCK_NB), 0);
  return fd;
}

template <class Check>
bool eventually(Check check, std::chrono::milliseconds limit = 5s) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (check()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return check();
}

class Handoff : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)takePendingPlayToken();
    auto started = HandoffListener::start(context, handoffPortFile());
    ASSERT_TRUE(started.ok()) << started.message();
    listener = std::move(*started);
  }
  void TearDown() override {
    listener.reset();  // waits for connections still being served
    (void)takePendingPlayToken();
  }

  std::string log() const { return readFile(logPath()).value_or(""); }
  bool logged(const std::string& message) const { return log().find(" " + message + "\n") != std::string::npos; }

  // Sends `bytes` and waits until the launcher has closed the connection.
  void send(const std::string& bytes) {
    UniqueFd peer = connectTo(listener->port());
    ASSERT_EQ(::send(peer.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    ASSERT_TRUE(waitForClose(peer.get(), 5s)) << "the launcher closes after the line";
  }

  TempHome home;
  RecordingContext context;
  std::unique_ptr<HandoffListener> listener;
};

TEST_F(Handoff, PublishesItsPortInAPrivateFile) {
  auto content = readFile(handoffPortFile());
  ASSERT_TRUE(content);
  EXPECT_EQ(*content, std::to_string(listener->port()) + "\n");
  struct stat info {};
  ASSERT_EQ(::stat(handoffPortFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(logged("handoff: listening on 127.0.0.1:" + std::to_string(listener->port())));
}

TEST_F(Handoff, EveryLineRaisesTheWindowAndOnlyLinksWakeThePage) {
  struct Case {
    const char* bytes;
    const char* logLine;
    bool link;
  };
  for (const Case& c : {
           Case{"wake\n", "handoff: plain wake ping, raising window", false},
           Case{"  WaKe \r\n", "handoff: plain wake ping, raising window", false},
           Case{"\n", "handoff: plain wake ping, raising window", false},
           Case{"open sesame\nwake\n", "handoff: unknown payload, treating as wake: open sesame", false},
           Case{" TALVO://signin?t=play-tok-1 \n", "handoff: received talvo:// URI, waking frontend", true},
       }) {
    RecordingContext fresh;
    listener.reset();
    listener = HandoffListener::start(fresh, handoffPortFile()).value();
    send(c.bytes);
    // Closed already, but still on top: the window lets go only later.
    EXPECT_EQ(fresh.operations(), (Ops{"show", "above"})) << c.bytes;
    EXPECT_TRUE(eventually([&] { return fresh.operations().size() == 3; })) << c.bytes;
    EXPECT_EQ(fresh.operations(), (Ops{"show", "above", "not-above"})) << c.bytes;
    EXPECT_TRUE(logged(c.logLine)) << c.bytes << "\n" << log();
    auto events = fresh.events();
    if (c.link) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].first, "deep-link:ready");
      EXPECT_EQ(events[0].second, Json::object());
      EXPECT_EQ(takePendingPlayToken(), "play-tok-1");
    } else {
      EXPECT_TRUE(events.empty()) << c.bytes;
      EXPECT_EQ(takePendingPlayToken(), "") << c.bytes;
    }
    listener.reset();
  }
  EXPECT_EQ(log().find("play-tok-1"), std::string::npos) << "the token never reaches the log";
}

TEST_F(Handoff, TheSecondOfTwoLinksIsPending) {
  send("talvo://a?t=first\n");
  send("talvo://b?token=second\n");
  EXPECT_EQ(takePendingPlayToken(), "second");
  EXPECT_TRUE(eventually([&] { return context.events().size() == 2; }));
}

TEST_F(Handoff, ASilentPeerIsDroppedAfterTwoSeconds) {
  UniqueFd peer = connectTo(listener->port());
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitForClose(peer.get(), 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1900ms);
  EXPECT_TRUE(eventually([&] { return logged("handoff: read: timed out after 2s"); })) << log();
  EXPECT_TRUE(context.operations().empty()) << "a failed read raises nothing";
}

TEST_F(Handoff, ALineCutShortOrTooLongIsARefusedRead) {
  {
    UniqueFd peer = connectTo(listener->port());
    ASSERT_EQ(::send(peer.get(), "wake", 4, MSG_NOSIGNAL), 4);
    ::shutdown(peer.get(), SHUT_WR);
    ASSERT_TRUE(waitForClose(peer.get(), 5s));
  }
  EXPECT_TRUE(eventually([&] { return logged("handoff: read: connection closed before a line feed"); })) << log();

  // A peer that streams without end is cut off at the limit: its sending
  // fails once the launcher has closed. The cap is far more than the socket
  // buffers of both ends hold together, so sends cannot all succeed into
  // them before the launcher acts; a launcher that stops reading without
  // closing makes a send time out instead.
  UniqueFd peer = connectTo(listener->port());
  const timeval sendLimit{5, 0};
  ASSERT_EQ(::setsockopt(peer.get(), SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit), 0);
  std::string chunk(64 * 1024, 'a');
  const size_t cap = size_t{64} << 20;
  size_t sent = 0;
  int sendError = 0;
  while (sent < cap) {
    ssize_t n = ::send(peer.get(), chunk.data(), chunk.size(), MSG_NOSIGNAL);
    if (n <= 0) {
      sendError = errno;
      break;
    }
    sent += static_cast<size_t>(n);
  }
  EXPECT_LT(sent, cap) << "the launcher kept reading";
  EXPECT_TRUE(sendError == EPIPE || sendError == ECONNRESET) << "the launcher closed: " << std::strerror(sendError);
  EXPECT_TRUE(eventually([&] { return logged("handoff: read: line exceeds 4096 bytes"); })) << log();
  EXPECT_TRUE(context.operations().empty());
}

TEST_F(Handoff, ASecondStartPassesItsLinkOrAWake) {
  UniqueFd running = holdInstanceLock();
  ASSERT_TRUE(handOffToRunningInstance({"--x", "talvo://signin?t=from-second"}));
  EXPECT_TRUE(eventually([&] { return context.events().size() == 1; }));
  EXPECT_EQ(takePendingPlayToken(), "from-second");
  EXPECT_TRUE(logged("handoff: passed the talvo:// link to the running launcher; exiting")) << log();

  ASSERT_TRUE(handOffToRunningInstance({}));
  EXPECT_TRUE(eventually([&] { return logged("handoff: plain wake ping, raising window"); }));
  EXPECT_EQ(log().find("from-second"), std::string::npos);
}

TEST(HandoffMessage, LinkOrWake) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(handoffMessageForArgs(Args{"x", "talvo://a?t=1", "talvo://b"}), "talvo://a?t=1");
  EXPECT_EQ(handoffMessageForArgs(Args{}), "wake");
  EXPECT_EQ(handoffMessageForArgs(Args{"https://talvo.test"}), "wake");
  EXPECT_EQ(handoffMessageForArgs(Args{"talvo://a?t=1\nwake"}), "wake") << "a link must travel as one line";
  EXPECT_EQ(handoffMessageForArgs(Args{"talvo://a?t=" + std::string(5000, 'x')}), "wake");
}

TEST(HandoffClient, NoRunningLauncher) {
  TempHome home;
  Status none = deliverHandoff(handoffPortFile(), "wake");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.message(), "no running launcher: no port file");

  // A port file left by a launcher that has ended.
  int stalePort;
  {
    RecordingContext context;
    auto listener = HandoffListener::start(context, handoffPortFile());
    ASSERT_TRUE(listener.ok());
    stalePort = (*listener)->port();
  }
  writeFile(handoffPortFile(), std::to_string(stalePort) + "\n");
  Status stale = deliverHandoff(handoffPortFile(), "wake");
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.message(),
            "no running launcher: listener lookup: nothing listens on port " + std::to_string(stalePort));
  EXPECT_FALSE(handOffToRunningInstance({}));

  writeFile(handoffPortFile(), "70000\n");
  EXPECT_EQ(deliverHandoff(handoffPortFile(), "wake").message(), "no running launcher: malformed port file");
}

// Another program that took the port after the launcher ended: it answers,
// or holds the connection open, where a launcher closes without a word.
TEST(HandoffClient, AProgramThatIsNotALauncher) {
  TempHome home;
  UniqueFd server(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(server.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(server.get(), 4), 0);
  socklen_t length = sizeof(address);
  ::getsockname(server.get(), reinterpret_cast<sockaddr*>(&address), &length);
  writeFile(handoffPortFile(), std::to_string(ntohs(address.sin_port)) + "\n");

  std::thread answering([&] {
    UniqueFd connection(::accept(server.get(), nullptr, nullptr));
    ::send(connection.get(), "HTTP/1.1 400 Bad Request\r\n\r\n", 28, MSG_NOSIGNAL);
    std::this_thread::sleep_for(500ms);
  });
  Status answered = deliverHandoff(handoffPortFile(), "wake");
  answering.join();
  EXPECT_EQ(answered.message(), "not a launcher: the peer answered");

  std::thread holding([&] {
    UniqueFd connection(::accept(server.get(), nullptr, nullptr));
    std::this_thread::sleep_for(kHandoffCloseTimeout + 500ms);
  });
  Status held = deliverHandoff(handoffPortFile(), "wake");
  holding.join();
  EXPECT_EQ(held.message(), "not a launcher: no close within 3000ms");
  server.reset();
  EXPECT_FALSE(handOffToRunningInstance({})) << "nothing listens any more";
}

TEST_F(Handoff, AStartThatTakesTheLockSendsNothing) {
  // The port file names a listener of this user, but nobody holds the lock:
  // whatever listens there is not a running launcher to trust with a token.
  EXPECT_FALSE(handOffToRunningInstance({"talvo://signin?t=never-sent"}));
  EXPECT_FALSE(handOffToRunningInstance({}));
  std::this_thread::sleep_for(100ms);  // a connection, had one been made, would be served by now
  EXPECT_TRUE(context.operations().empty());
  EXPECT_TRUE(context.events().empty());
  EXPECT_EQ(takePendingPlayToken(), "");
  EXPECT_EQ(log().find("handoff: passed"), std::string::npos) << log();
}

TEST_F(Handoff, ARunningLauncherHoldsTheLockAndPublishesAlone) {
  listener.reset();
  auto first = startHandoffListener(context);
  ASSERT_TRUE(first.ok()) << first.message();
  EXPECT_EQ(claimInstanceLock(instanceLockFile()), InstanceLock::Acquired);
  {
    TempHome other;
    UniqueFd running = holdInstanceLock();
    auto second = startHandoffListener(context);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.message(), "handoff listen: another launcher holds the instance lock");
    EXPECT_FALSE(std::filesystem::exists(handoffPortFile()));
  }
}

TEST_F(Handoff, WithdrawsItsPortFileWhenItEnds) {
  ASSERT_TRUE(std::filesystem::exists(handoffPortFile()));
  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(handoffPortFile()));

  // A port file that names another launcher's port stays.
  listener = HandoffListener::start(context, handoffPortFile()).value();
  writeFile(handoffPortFile(), "1234\n");
  listener.reset();
  EXPECT_EQ(readFile(handoffPortFile()), "1234\n");
}

TEST_F(Handoff, RefusesPeersOfAnotherUser) {
  if (!testing::canActAsAnotherUser()) GTEST_SKIP() << testing::kNeedsRoot;
  testing::ForeignProcess stranger(testing::foreignClient(listener->port(), "talvo://signin?t=attacker-token\\n"));
  ASSERT_TRUE(stranger.started());
  // It prints what the launcher wrote (nothing) and "closed" once closed.
  EXPECT_EQ(stranger.readLine(), "");
  EXPECT_EQ(stranger.readLine(), "closed");
  EXPECT_TRUE(eventually([&] { return logged("handoff: refused a connection from another user (uid 65534)"); }))
      << log();
  EXPECT_TRUE(context.operations().empty());
  EXPECT_TRUE(context.events().empty());
  EXPECT_EQ(takePendingPlayToken(), "");
}

TEST_F(Handoff, ServesAtMostEightConnectionsAtOnce) {
  std::vector<UniqueFd> silent;
  for (int i = 0; i < kMaxHandoffConnections; ++i) silent.push_back(connectTo(listener->port()));
  UniqueFd oneTooMany = connectTo(listener->port());
  ASSERT_TRUE(waitForClose(oneTooMany.get(), 5s));
  for (const UniqueFd& peer : silent) {
    pollfd waiting{peer.get(), POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "the first eight are still being served";
  }
  EXPECT_TRUE(logged("handoff: 8 connections already served; closed one")) << log();
  for (const UniqueFd& peer : silent) EXPECT_TRUE(waitForClose(peer.get(), 5s));
  send("wake\n");  // served again once they are gone
  EXPECT_TRUE(logged("handoff: plain wake ping, raising window"));
}

TEST_F(Handoff, OtherLinesReachTheLogEscapedShortAndWithoutAQuery) {
  send("\x1b]0;pwned\x07 x?t=secret-token&more\n");
  EXPECT_TRUE(logged("handoff: unknown payload, treating as wake: \\x1b]0;pwned\\x07 x?…")) << log();
  EXPECT_EQ(log().find("secret-token"), std::string::npos);

  struct Case {
    std::string line;
    std::string shown;
  };
  for (const Case& c : {
           Case{"hello there", "hello there"},
           Case{"a\\b\tc", "a\\\\b\\x09c"},
           Case{"https://x.test/?token=abc", "https://x.test/?…"},
           Case{std::string(500, 'z'), std::string(kLoggedPayloadChars, 'z') + "…"},
           Case{std::string(300, 'z') + "?t=abc", std::string(kLoggedPayloadChars, 'z') + "…"},
       }) {
    EXPECT_EQ(loggedPayload(c.line), c.shown) << c.line;
  }
}

TEST(HandoffClient, AListenerOfAnotherUserGetsNothing) {
  if (!testing::canActAsAnotherUser()) GTEST_SKIP() << testing::kNeedsRoot;
  TempHome home;
  testing::ForeignProcess stranger(testing::foreignListener());
  ASSERT_TRUE(stranger.started());
  std::string port = stranger.readLine();
  ASSERT_FALSE(port.empty());
  writeFile(handoffPortFile(), port + "\n");

  // With a launcher holding the lock, the stranger is not trusted with the link.
  {
    UniqueFd running = holdInstanceLock();
    EXPECT_EQ(deliverHandoff(handoffPortFile(), "talvo://signin?t=secret").message(),
              "not a launcher of this user: port " + port + " belongs to uid 65534");
  }
  // Without one, this start is the launcher and talks to nobody.
  EXPECT_FALSE(handOffToRunningInstance({"talvo://signin?t=secret"}));
  EXPECT_EQ(stranger.readLine(), "got:none");
}

}  // namespace
}  // namespace talvo::identity
