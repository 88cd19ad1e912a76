/*
 * Tests reportJVMCrash. In every case shown it raises a notification, and when the token callback
 * returns a non-empty token it also posts one JSON report to the relay URL. The Recorder builds a
 * CrashRelay whose callbacks write into vectors guarded by one mutex. Notifications can arrive
 * from another task, so tests wait on the condition variable; posts are read right after the call,
 * so they are sent before reportJVMCrash returns. The report carries the client log's tail, or the
 * launcher log's end when no client log exists, and the newest hs_err file, with the token and
 * home paths removed.
 */
#include "session/crash_relay.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "tests/unit/app/temp_home.h"

namespace talvo::session {
namespace {

using talvo::testing::TempHome;
using talvo::testing::writeFile;

// What the relay did: notifications (from their own task) and requests.
class Recorder {
 public:
  // The token is copied into its lambda. notify and post capture this, so the Recorder must stay
  // alive until the notification task has run; each test ensures this by waiting for the toast.
  CrashRelay relay(const std::filesystem::path& root, std::string token) {
    CrashRelay relay;
    relay.installRoot = root;
    relay.launcherLog = root / "launcher.log";
    relay.url = "https://api/crash-relay";
    relay.token = [token] { return token; };
    relay.clientVersion = [] { return std::string("2.4.1"); };
    relay.notify = [this](const std::string& title, const std::string& body) {
      std::lock_guard lock(mutex_);
      toasts_.push_back(title + "|" + body);
      changed_.notify_all();
    };
    // Always returns okStatus(), so these tests cover only a successful upload.
    relay.post = [this](const std::string& url, const Json& body, const std::string& bearer) {
      std::lock_guard lock(mutex_);
      posts_.push_back({url, body, bearer});
      return okStatus();
    };
    return relay;
  }
  // Waits up to 10 s for at least count notifications and returns whatever has arrived, so a
  // missing notification shows up as a short vector instead of a hang.
  std::vector<std::string> waitForToasts(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return toasts_.size() >= count; });
    return toasts_;
  }
  struct Post {
    std::string url;
    Json body;
    std::string token;
  };
  std::vector<Post> posts() {
    std::lock_guard lock(mutex_);
    return posts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> toasts_;
  std::vector<Post> posts_;
};

TEST(CrashToastBody, WritesTheCodeWithItsSign) {
  // Negative codes keep their minus sign, and the text around the code is fixed.
  EXPECT_EQ(crashToastBody(-1), "Exit code -1. Support bundle is preparing in the launcher.");
  EXPECT_EQ(crashToastBody(134), "Exit code 134. Support bundle is preparing in the launcher.");
}

TEST(CrashRelay, SignedOutGetsTheNotificationOnly) {
  TempHome home;
  Recorder recorder;
  // An empty token counts as signed out: only the notification appears. The Recorder joins its
  // title and body with "|".
  reportJVMCrash(recorder.relay(home.root(), ""), 1, std::chrono::system_clock::now());
  EXPECT_EQ(recorder.waitForToasts(1),
            std::vector<std::string>{"Talvo client exited unexpectedly|Exit code 1. Support bundle is preparing in "
                                     "the launcher."});
  EXPECT_TRUE(recorder.posts().empty());
}

TEST(CrashRelay, SendsTheRedactedReportOfTheNewestFatalError) {
  TempHome home;
  auto root = home.root();
  // The token appears in the client log and in the hs_err command line; the checks below confirm
  // it is removed from both texts while lines such as "line one" remain.
  const std::string token = "tlv_abcdefghijklmnopqrstuvwxyz";
  writeFile(root / "logs" / "session-latest.txt", "line one\nAuthorization: Bearer " + token + "\nlast line\n");
  writeFile(root / "hs_err_pid1.log", "old fatal\n");
  writeFile(root / "hs_err_pid2.log",
            "# A fatal error\nCommand Line: -Dtalvo.token=" + token + " /home/alice/Talvo/Talvo.jar\n");
  // pid1 is made 500 ms older, so pid2 is the newest hs_err file and the one reported.
  std::filesystem::last_write_time(root / "hs_err_pid1.log",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::milliseconds(500));
  Recorder recorder;
  // The start time is 3 s back, so duration_ms, measured from it, is at least 3000.
  auto started = std::chrono::system_clock::now() - std::chrono::seconds(3);
  reportJVMCrash(recorder.relay(root, token), -1, started);

  auto posts = recorder.posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].url, "https://api/crash-relay");
  EXPECT_EQ(posts[0].token, token);
  const Json& body = posts[0].body;
  std::vector<std::string> keys;
  // Iteration yields keys in sorted order, so this pins both the exact set of keys and the absence
  // of any other key.
  for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"client_version", "duration_ms", "exit_code", "hs_err_path", "hs_err_tail",
                                            "tail"}));
  EXPECT_EQ(body["client_version"], "2.4.1");
  EXPECT_EQ(body["exit_code"], -1);
  EXPECT_GE(body["duration_ms"].get<int64_t>(), 3000);
  std::string hsErr = body["hs_err_tail"];
  EXPECT_NE(hsErr.find("# A fatal error"), std::string::npos);
  std::string tail = body["tail"];
  EXPECT_NE(tail.find("line one"), std::string::npos);
  EXPECT_EQ(tail.find(token), std::string::npos) << tail;
  EXPECT_EQ(hsErr.find(token), std::string::npos) << hsErr;
  EXPECT_EQ(hsErr.find("/home/alice"), std::string::npos) << hsErr;
  EXPECT_NE(body["hs_err_path"].get<std::string>().find("hs_err_pid2.log"), std::string::npos);
  EXPECT_EQ(recorder.waitForToasts(1).size(), 1u);
}

TEST(CrashRelay, WithoutAClientLogTheTailIsTheLauncherLogsEnd) {
  TempHome home;
  auto root = home.root();
  std::string log;
  for (int i = 0; log.size() < 10000; ++i) log += "2026-12-16T10:00:00Z launcher line " + std::to_string(i) + "\n";
  writeFile(root / "launcher.log", log);
  Recorder recorder;
  reportJVMCrash(recorder.relay(root, "tlv_token_long_enough"), 3, std::chrono::system_clock::now());
  auto posts = recorder.posts();
  ASSERT_EQ(posts.size(), 1u);
  // Expected tail: the last kLauncherTailBytes bytes of the launcher log, without the partial
  // first line, which is the same trimming as for the client log. With no hs_err file, both hs_err
  // fields are empty strings rather than missing.
  std::string window = log.substr(log.size() - kLauncherTailBytes);
  EXPECT_EQ(posts[0].body["tail"], window.substr(window.find('\n') + 1));
  EXPECT_EQ(posts[0].body["hs_err_path"], "");
  EXPECT_EQ(posts[0].body["hs_err_tail"], "");
  // Waiting for the toast keeps the Recorder alive until the notification task has used it.
  recorder.waitForToasts(1);
}

}  // namespace
}  // namespace talvo::session
