#include "session/ipc_bridge.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <condition_variable>
#include <set>
#include <thread>

#include "session/log_ingest.h"
#include "tests/support/foreign_user.h"
#include "tests/unit/app/temp_home.h"
#include "tests/unit/session/bridge_client.h"

namespace talvo::session {
namespace {

using namespace std::chrono_literals;

using Client = testing::BridgeClient;

// What the bridge's hooks see and record. Shared with the hooks, because
// bridge tasks may still run a hook after a test has ended.
struct Observed {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Json> bodies;
  std::vector<std::pair<std::string, Json>> events;
  std::string token;
  int tokenReads = 0;  // every flush reads the token first
  std::int64_t userId = 0;
  bool failIngest = false;
  bool holdIngest = false;  // sends wait while set
  int sending = 0;          // sends in progress
  int mostSending = 0;
};

std::shared_ptr<IpcBridge> makeBridge(const std::shared_ptr<Observed>& seen,
                                      std::chrono::milliseconds helloDeadline = std::chrono::milliseconds(300)) {
  return std::make_shared<IpcBridge>(IpcBridge::Hooks{
      .bearerToken =
          [seen] {
            std::lock_guard l(seen->mutex);
            ++seen->tokenReads;
            seen->changed.notify_all();
            return seen->token;
          },
      .signedInUserId =
          [seen] {
            std::lock_guard l(seen->mutex);
            return seen->userId;
          },
      .sendIngest = [seen](const Json& body, const std::string&) -> Status {
        std::unique_lock l(seen->mutex);
        seen->mostSending = std::max(seen->mostSending, ++seen->sending);
        seen->changed.notify_all();
        seen->changed.wait(l, [&] { return !seen->holdIngest; });
        --seen->sending;
        seen->bodies.push_back(body);
        seen->changed.notify_all();
        if (seen->failIngest) return Error("HTTP 503");
        return okStatus();
      },
      .emit =
          [seen](const std::string& event, const Json& payload) {
            std::lock_guard l(seen->mutex);
            seen->events.emplace_back(event, payload);
            seen->changed.notify_all();
          },
      .helloDeadline = helloDeadline,
      .flushInterval = std::chrono::hours(1),
  });
}

class BridgeTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  std::shared_ptr<Observed> seen = std::make_shared<Observed>();
  std::shared_ptr<IpcBridge> bridge = makeBridge(seen);

  void SetUp() override { ASSERT_TRUE(bridge->startIPCBridge().ok()); }

  BridgeCredentials credentials() { return bridge->launchCredentials().value(); }

  std::string hello(const std::string& tokenText, const std::string& session = "session-1") {
    return R"({"type":"hello","token":")" + tokenText + R"(","session_uuid":")" + session + "\"}\n";
  }

  // Some conditions (the pending count) change without a hook that would
  // wake this wait, so it also looks again every few milliseconds.
  template <class Pred>
  bool waitFor(Pred pred) {
    std::unique_lock lock(seen->mutex);
    // A guard against a hang, not a time limit: a loaded machine may take a
    // while to move thousands of records.
    for (auto until = std::chrono::steady_clock::now() + 60s; !pred();) {
      if (std::chrono::steady_clock::now() >= until) return false;
      seen->changed.wait_for(lock, 10ms);
    }
    return true;
  }
  size_t eventCount(const std::string& name) {
    size_t n = 0;
    for (const auto& e : seen->events) n += e.first == name;
    return n;
  }
  std::string log() { return testing::readFile(home.root() / "launcher.log").value_or(""); }
  size_t logCount(const std::string& line) {
    std::string text = log();
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }
  template <class Check>
  bool eventually(Check check) {
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
      if (check()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return check();
  }

  void set(const std::function<void(Observed&)>& change) {
    std::lock_guard l(seen->mutex);
    change(*seen);
    seen->changed.notify_all();
  }
};

TEST_F(BridgeTest, HelloRefusals) {
  BridgeCredentials c = credentials();
  std::string wrong = c.token;
  wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
  struct Case {
    std::string line;
    std::string reply;
  };
  const std::vector<Case> cases{
      {R"({"type":"Hello","token":")" + c.token + "\"}\n", R"({"reason":"malformed hello","type":"hello-err"})"},
      {"not json\n", R"({"reason":"malformed hello","type":"hello-err"})"},
      {std::string(5000, ' ') + "\n", R"({"reason":"malformed hello","type":"hello-err"})"},
      {R"({"type":"hello"})"
       "\n",
       R"({"reason":"bad token","type":"hello-err"})"},
      {hello(wrong), R"({"reason":"bad token","type":"hello-err"})"},
  };
  for (const auto& testCase : cases) {
    Client client(c.port);
    client.send(testCase.line);
    EXPECT_EQ(client.readUntilClosed(), testCase.reply + "\n") << testCase.line.substr(0, 60);
  }
}

TEST_F(BridgeTest, SilentClientIsClosedWithoutAReply) {
  Client client(credentials().port);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(client.readUntilClosed(), "");
  EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);
}

TEST_F(BridgeTest, ATokenServesOneHandshakeAndEachLaunchGetsAFreshOne) {
  BridgeCredentials first = credentials();
  Client one(first.port);
  one.send(hello(first.token));
  EXPECT_EQ(one.readLine(), R"({"type":"hello-ok"})") << "no user_id while nobody is signed in";

  Client again(first.port);
  again.send(hello(first.token));
  EXPECT_EQ(again.readUntilClosed(), "{\"reason\":\"bad token\",\"type\":\"hello-err\"}\n");

  set([](Observed& o) { o.userId = 42; });
  BridgeCredentials second = credentials();
  EXPECT_NE(second.token, first.token);
  EXPECT_EQ(second.token.size(), 64u);
  Client next(second.port);
  next.send(hello(second.token, "session-2"));
  EXPECT_EQ(next.readLine(), R"({"type":"hello-ok","user_id":42})");
  EXPECT_TRUE(waitFor([&] { return eventCount("ipc:status") >= 2; }));
  EXPECT_EQ(bridge->sessionUUID(), "session-2");
}

TEST_F(BridgeTest, StreamsRecordsToThePageAndFlushesAtOneHundred) {
  set([](Observed& o) { o.token = "bearer"; });
  BridgeCredentials c = credentials();
  Client client(c.port);
  client.send(hello(c.token));
  ASSERT_EQ(client.readLine(), R"({"type":"hello-ok"})");

  std::string lines;
  for (int i = 0; i < 99; ++i) lines += R"({"type":"log","level":"warn","msg":"m)" + std::to_string(i) + "\"}\n";
  lines +=
      "garbage\n"
      R"({"type":"other"})"
      "\n\n";
  lines += std::string(2 * 1024 * 1024, 'x') + "\n";  // over the line bound: skipped, never buffered
  client.send(lines);
  ASSERT_TRUE(waitFor([&] { return eventCount("ipc:log") == 99; }));
  set([](Observed& o) { EXPECT_TRUE(o.bodies.empty()) << "99 records wait for the ticker"; });
  client.send(R"({"type":"log","msg":"last"})");  // the hundredth, even without its newline
  client.finish();
  ASSERT_TRUE(waitFor([&] { return !seen->bodies.empty(); }));
  std::lock_guard l(seen->mutex);
  const Json& body = seen->bodies.front();
  ASSERT_EQ(body["entries"].size(), 100u);
  EXPECT_EQ(body["entries"][0]["level"], "WARN");
  EXPECT_EQ(body["entries"][99]["msg"], "last");
  EXPECT_EQ(body["session_uuid"], "session-1");
  EXPECT_EQ(eventCount("ipc:log"), 100u);
}

TEST_F(BridgeTest, RecordsWaitForSignInAndFailedBatchesAreRequeued) {
  BridgeCredentials c = credentials();
  {
    Client client(c.port);
    client.send(hello(c.token));
    client.readLine();
    client.send(R"({"type":"log","msg":"one"})"
                "\n"
                R"({"type":"log","msg":"two"})"
                "\n");
    client.finish();
    EXPECT_TRUE(waitFor([&] { return eventCount("ipc:status") == 2; }));
  }
  // The flush that the stream's end starts has read the (empty) token, so it can no longer send.
  ASSERT_TRUE(waitFor([&] { return seen->tokenReads >= 1; }));
  bridge->flushLogs();
  EXPECT_EQ(bridge->pendingCount(), 2u) << "nobody signed in: nothing sent";
  set([](Observed& o) {
    EXPECT_TRUE(o.bodies.empty());
    o.token = "bearer";
    o.failIngest = true;
  });
  bridge->flushLogs();
  EXPECT_EQ(bridge->pendingCount(), 2u) << "a failed batch goes back";
  set([](Observed& o) { o.failIngest = false; });
  bridge->flushLogs();
  EXPECT_EQ(bridge->pendingCount(), 0u);
  std::lock_guard l(seen->mutex);
  ASSERT_EQ(seen->bodies.size(), 2u);
  EXPECT_EQ(seen->bodies.back()["entries"][0]["msg"], "one");
}

TEST_F(BridgeTest, AFloodWhileTheServicesAreSlowWaitsForThemAndLosesNothing) {
  set([](Observed& o) {
    o.token = "bearer";
    o.holdIngest = true;
  });
  BridgeCredentials c = credentials();
  Client client(c.port);
  client.send(hello(c.token));
  ASSERT_EQ(client.readLine(), R"({"type":"hello-ok"})");

  // The threshold flushes start one after another, each with the hundred
  // records that reached the threshold, and all of them wait in the
  // services. (Sent in one go, a late flush could take thousands of records,
  // and the list would not fill up below.)
  int next = 0;
  auto records = [&next](int count) {
    std::string lines;
    for (int end = next + count; next < end; ++next) {
      lines += R"({"type":"log","msg":"r)" + std::to_string(next) + "\"}\n";
    }
    return lines;
  };
  for (int flush = 1; flush <= kMaxThresholdFlushes; ++flush) {
    client.send(records(static_cast<int>(kFlushThreshold)));
    ASSERT_TRUE(waitFor([&] { return seen->sending == flush; })) << "flush " << flush << " never started";
  }
  // Now more records than may wait: no further flush can start, so the list
  // fills up, and then the bridge stops reading instead of dropping.
  std::string flood = records(static_cast<int>(kMaxPendingRecords) + 5000);
  const size_t kRecords = static_cast<size_t>(next);
  std::thread sender([&] { client.send(flood); });
  ASSERT_TRUE(waitFor([&] { return bridge->pendingCount() == kMaxPendingRecords; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(bridge->pendingCount(), kMaxPendingRecords);
  EXPECT_LT(eventCount("ipc:log"), kRecords);
  EXPECT_LE(seen->sending, kMaxThresholdFlushes);

  set([](Observed& o) { o.holdIngest = false; });
  sender.join();
  // The flushes go on while 100 or more wait; fewer wait for the ticker or
  // the stream's end, as they always do.
  auto sentCount = [&] {
    size_t sent = 0;
    for (const auto& body : seen->bodies) sent += body["entries"].size();
    return sent;
  };
  ASSERT_TRUE(waitFor([&] {
    return seen->sending == 0 && eventCount("ipc:log") == kRecords &&
           sentCount() + bridge->pendingCount() == kRecords && bridge->pendingCount() < kFlushThreshold;
  }));
  std::lock_guard l(seen->mutex);
  EXPECT_LE(seen->mostSending, kMaxThresholdFlushes);
  // Every threshold flush sends at least the threshold's worth; how the
  // records split between flushes depends on scheduling.
  EXPECT_LE(seen->bodies.size(), static_cast<size_t>(kRecords) / kFlushThreshold + kMaxThresholdFlushes)
      << "records that wait go out together, not a request per record";
  // Each record once; within a request in the order the client sent them.
  std::set<int> sent;
  for (const auto& body : seen->bodies) {
    int previous = -1;
    for (const auto& entry : body["entries"]) {
      int index = std::stoi(entry["msg"].get<std::string>().substr(1));
      EXPECT_GT(index, previous);
      previous = index;
      EXPECT_TRUE(sent.insert(index).second) << "r" << index << " sent twice";
    }
  }
  EXPECT_EQ(sent.size() + bridge->pendingCount(), static_cast<size_t>(kRecords));
  EXPECT_EQ(testing::readFile(home.root() / "launcher.log").value_or("").find("dropped"), std::string::npos);
}

TEST_F(BridgeTest, AHelloCutOffByTheEndOfTheStreamIsRefusedAndKeepsTheToken) {
  BridgeCredentials c = credentials();
  {
    Client cut(c.port);
    std::string line = hello(c.token);
    line.pop_back();  // no line feed, then the end of the stream
    cut.send(line);
    cut.finish();
    EXPECT_EQ(cut.readUntilClosed(), "");
  }
  EXPECT_TRUE(eventually([&] { return logCount(" ipc: hello read failed: end of stream before a newline\n") == 1; }))
      << log();
  Client whole(c.port);
  whole.send(hello(c.token));
  EXPECT_EQ(whole.readLine(), R"({"type":"hello-ok"})") << "the token was not used up";
}

TEST_F(BridgeTest, RefusesPeersOfAnotherUser) {
  if (!testing::canActAsAnotherUser()) GTEST_SKIP() << testing::kNeedsRoot;
  BridgeCredentials c = credentials();
  // The stranger read the token from the game's command line.
  testing::ForeignProcess stranger(
      testing::foreignClient(c.port, hello(c.token).substr(0, hello(c.token).size() - 1) + "\\n"));
  ASSERT_TRUE(stranger.started());
  EXPECT_EQ(stranger.readLine(), "") << "no reply at all";
  EXPECT_EQ(stranger.readLine(), "closed");
  EXPECT_TRUE(eventually([&] { return logCount(", a connection from another user (uid 65534)\n") == 1; })) << log();
  Client game(c.port);
  game.send(hello(c.token));
  EXPECT_EQ(game.readLine(), R"({"type":"hello-ok"})") << "the stranger did not use the token up";
}

TEST(BridgeHelloCap, AtMostSixteenWaitForAHello) {
  testing::TempHome home;
  auto seen = std::make_shared<Observed>();
  auto bridge = makeBridge(seen, std::chrono::seconds(30));
  ASSERT_TRUE(bridge->startIPCBridge().ok());
  BridgeCredentials c = bridge->launchCredentials().value();
  std::vector<std::unique_ptr<Client>> silent;
  for (int i = 0; i < kMaxWaitingForHello; ++i) silent.push_back(std::make_unique<Client>(c.port));
  Client oneTooMany(c.port);
  EXPECT_EQ(oneTooMany.readUntilClosed(), "");
  for (const auto& client : silent) {
    pollfd waiting{client->fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "the first sixteen still wait";
  }
  auto log = [&] { return testing::readFile(home.root() / "launcher.log").value_or(""); };
  EXPECT_NE(log().find(" ipc: 16 connections already wait for a hello; closed 127.0.0.1:"), std::string::npos) << log();

  // Once they have gone, a client gets in again.
  for (auto& client : silent) client->finish();
  auto released = [&] {
    std::string text = log();
    size_t n = 0;
    for (size_t at = text.find("hello read failed"); at != std::string::npos;
         at = text.find("hello read failed", at + 1))
      ++n;
    return n == silent.size();
  };
  for (auto until = std::chrono::steady_clock::now() + 5s; !released() && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(released()) << log();
  Client game(c.port);
  game.send(R"({"type":"hello","token":")" + c.token + "\"}\n");
  EXPECT_EQ(game.readLine(), R"({"type":"hello-ok"})");
}

// With the system refusing every new thread, a flood of connections is
// closed one by one and the launcher lives on; once threads can start again,
// the game's client gets through.
TEST(BridgeFloodDeathTest, RefusedThreadsCloseConnectionsAndNothingAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testing::TempHome home;
        auto seen = std::make_shared<Observed>();
        auto bridge = makeBridge(seen);
        if (!bridge->startIPCBridge().ok()) std::_Exit(2);
        BridgeCredentials c = bridge->launchCredentials().value();
        testing::NoNewThreads limit;
        for (int i = 0; i < 50; ++i) {
          Client flood(c.port);
          flood.send(R"({"type":"hello","token":")" + c.token + "\"}\n");
          if (flood.readUntilClosed() != "") std::_Exit(3);
        }
        limit.lift();
        Client game(c.port);
        game.send(R"({"type":"hello","token":")" + c.token + "\"}\n");
        std::_Exit(game.readLine() == R"({"type":"hello-ok"})" ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace talvo::session
