#include "session/ipc_bridge.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <set>
#include <thread>

#include "session/log_ingest.h"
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
  std::vector<OrderedJson> bodies;
  std::vector<std::pair<std::string, Json>> events;
  std::string token;
  int tokenReads = 0;  // every flush reads the token first
  std::int64_t userId = 0;
  bool failIngest = false;
  bool holdIngest = false;  // sends wait while set
  int sending = 0;          // sends in progress
  int mostSending = 0;
};

std::shared_ptr<IpcBridge> makeBridge(const std::shared_ptr<Observed>& seen) {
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
      .sendIngest = [seen](const OrderedJson& body, const std::string&) -> Status {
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
      .helloDeadline = 300ms,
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

  template <class Pred>
  bool waitFor(Pred pred) {
    std::unique_lock lock(seen->mutex);
    return seen->changed.wait_for(lock, 5s, pred);
  }
  size_t eventCount(const std::string& name) {
    size_t n = 0;
    for (const auto& e : seen->events) n += e.first == name;
    return n;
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
  const OrderedJson& body = seen->bodies.front();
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

  // More records than may wait, while the services hold every request.
  constexpr int kRecords = static_cast<int>(kMaxPendingRecords) + 5000;
  std::string lines;
  for (int i = 0; i < kRecords; ++i) lines += R"({"type":"log","msg":"r)" + std::to_string(i) + "\"}\n";
  std::thread sender([&] { client.send(lines); });
  // The list fills up; then the bridge stops reading instead of dropping.
  ASSERT_TRUE(waitFor([&] { return seen->sending >= 1 && bridge->pendingCount() == kMaxPendingRecords; }));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(bridge->pendingCount(), kMaxPendingRecords);
  EXPECT_LT(eventCount("ipc:log"), static_cast<size_t>(kRecords));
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
  EXPECT_LE(seen->bodies.size(), 50u) << "records that wait go out together, not a request per record";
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

}  // namespace
}  // namespace talvo::session
