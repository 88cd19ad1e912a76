// The stand-in game client against the real bridge: the hello with the
// one-time token, its records arriving as events and in the ingest body, the
// session log it writes, and the endings a test can ask of it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>

#include "base/process.h"
#include "session/ipc_bridge.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::session {
namespace {

using namespace std::chrono_literals;

// Shared by the bridge's hooks and the test body: hooks append under the mutex and notify changed,
// so the test can wait for records that arrive while the client runs.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> logMessages;
  std::vector<Json> bodies;
};

class StandInClientTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  // Each hook lambda captures this shared_ptr by value, so Seen stays alive for as long as the
  // bridge holds its hooks.
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  std::shared_ptr<IpcBridge> bridge = std::make_shared<IpcBridge>(IpcBridge::Hooks{
      .bearerToken = [] { return std::string("bearer"); },
      .signedInUserId = [] { return std::int64_t{1001}; },
      .sendIngest =
          [seen = seen](const Json& body, const std::string&) {
            std::lock_guard l(seen->mutex);
            seen->bodies.push_back(body);
            seen->changed.notify_all();
            return okStatus();
          },
      .emit =
          [seen = seen](const std::string& event, const Json& payload) {
            std::lock_guard l(seen->mutex);
            // Only "ipc:log" events are kept, by their "msg" field (empty when absent), but every
            // event notifies.
            if (event == "ipc:log") seen->logMessages.push_back(payload.value("msg", ""));
            seen->changed.notify_all();
          },
      .flushInterval = std::chrono::hours(1),
  });

  // The bridge must be listening before launchCredentials can hand a port and token to the client.
  void SetUp() override { ASSERT_TRUE(bridge->startIPCBridge().ok()); }

  Result<ProcessOutcome> runClient(const std::string& script) {
    std::filesystem::create_directories(home.root());
    // The script goes under home.root(), the same directory passed as the last argument to
    // runProcess; its lines choose how the client behaves and ends.
    std::ofstream(home.root() / "talvo-standin.txt") << script;
    // The port and one-time token from the bridge started in SetUp reach the client only as system
    // properties on its command line.
    auto credentials = bridge->launchCredentials().value();
    return runProcess({{"java", "-Dtalvo.ipcPort=" + std::to_string(credentials.port),
                        "-Dtalvo.ipcToken=" + credentials.token, "-Dtalvo.musicVolume=35", "-jar", TALVO_STANDIN_JAR},
                       std::nullopt,
                       60s,
                       home.root().string()});
  }
};

TEST_F(StandInClientTest, SaysHelloStreamsRecordsAndWritesItsSessionLog) {
  auto outcome = runClient("mode=clean\nrecords=3\nrunMillis=100\n");
  ASSERT_TRUE(outcome.ok()) << outcome.message();
  EXPECT_EQ(outcome->exitStatus, 0) << outcome->stderrBytes;
  {
    std::unique_lock lock(seen->mutex);
    // wait_for with a predicate returns false only on timeout, so a missing body fails after ten
    // seconds instead of hanging.
    ASSERT_TRUE(seen->changed.wait_for(lock, 10s, [&] { return !seen->bodies.empty(); }));
    // Three scripted records become three ipc:log messages in order and three entries in the first
    // ingest body.
    EXPECT_EQ(seen->logMessages, (std::vector<std::string>{"record 1 of 3", "record 2 of 3", "record 3 of 3"}));
    EXPECT_EQ(seen->bodies.front()["entries"].size(), 3u);
    EXPECT_EQ(seen->bodies.front()["entries"][0]["level"], "INFO");
  }
  std::string session = bridge->sessionUUID();
  // 36 characters is the hyphenated UUID form, 8-4-4-4-12 hex digits; the session log file is
  // named after it.
  ASSERT_EQ(session.size(), 36u);
  auto log = testing::readFile(home.root() / "logs" / ("session-" + session + ".log"));
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("talvo.musicVolume=35"), std::string::npos);
  // The hello reply is logged with the id from signedInUserId, 1001, while the token property must
  // not appear in the log under its name.
  EXPECT_NE(log->find("\"type\":\"hello-ok\",\"user_id\":1001"), std::string::npos) << *log;
  EXPECT_EQ(log->find("ipcToken"), std::string::npos) << "the token never reaches the session log";
}

TEST_F(StandInClientTest, EndsTheWayTheScriptAsks) {
  // The script's exitCode becomes the process's exit status.
  auto failed = runClient("mode=fail\nexitCode=7\nrecords=0\nrunMillis=0\n");
  ASSERT_TRUE(failed.ok());
  EXPECT_EQ(failed->exitStatus, 7);

  // The fatal mode must end with status 134 and leave a crash file behind.
  auto fatal = runClient("mode=fatal\nrecords=0\nrunMillis=0\n");
  ASSERT_TRUE(fatal.ok());
  EXPECT_EQ(fatal->exitStatus, 134);
  bool crashFile = false;
  for (const auto& entry : std::filesystem::directory_iterator(home.root())) {
    // rfind(prefix, 0) == 0 is a starts-with test; hs_err_pid files are the JVM's fatal-error
    // logs, expected here in the client's directory.
    crashFile |= entry.path().filename().string().rfind("hs_err_pid", 0) == 0;
  }
  EXPECT_TRUE(crashFile);
}

}  // namespace
}  // namespace talvo::session
