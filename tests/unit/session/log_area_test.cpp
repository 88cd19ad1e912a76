/*
 * Tests LogArea against a temporary home and a RecordingContext. The cases cover following the
 * newest client log by offset, reading and appending to launcher.log, exporting through the
 * context's save dialog, upload preconditions, tail reads and the table of bound methods. The
 * area's getters are lambdas that read the fixture's members on each call, so a test changes
 * sign-in state just by assigning token between calls.
 */
#include "session/log_area.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/config/launcher_log.h"
#include "tests/unit/app/recording_context.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::session {
namespace {

using talvo::testing::readFile;
using talvo::testing::RecordingContext;
using talvo::testing::TempHome;
using talvo::testing::writeFile;

class LogAreaTest : public ::testing::Test {
 protected:
  TempHome home;
  RecordingContext context;
  std::string token;
  // The area is declared last, so it is built after home, context and token, which its lambdas
  // reach through this.
  LogArea area{[this] { return &context; }, [this] { return token; }, "https://api.invalid/chunk"};
};

TEST_F(LogAreaTest, ClientDeltaFollowsTheCurrentLogAndRestartsOnAnotherFile) {
  // With no client log at all, the delta is still ok, but with an empty Path rather than an error.
  auto none = area.GetClientLogDelta("", 0, 0);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->Path, "");

  auto previous = home.root() / "logs" / "session-previous.txt";
  writeFile(previous, "old one\nold two\n");
  // An empty path means nothing has been read yet, so FullReset is set. ToOffset is 16, the byte
  // length of the two eight-byte lines.
  auto first = area.GetClientLogDelta("", 0, 0);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->Source, "session-previous.txt");
  EXPECT_TRUE(first->FullReset);
  EXPECT_EQ(first->ToOffset, 16);

  auto latest = home.root() / "logs" / "session-latest.txt";
  writeFile(latest, "new session started here\n");
  // The caller still names the older file and its offset, but once session-latest.txt exists the
  // area follows that file. It restarts with FullReset and returns that file's whole content.
  auto switched = area.GetClientLogDelta(previous.string(), first->ToOffset, 0);
  ASSERT_TRUE(switched.ok());
  EXPECT_EQ(switched->Path, latest.string());
  EXPECT_EQ(switched->Source, "session-latest.txt");
  EXPECT_TRUE(switched->FullReset);
  EXPECT_EQ(switched->Content, "new session started here\n");

  std::ofstream(latest, std::ios::app) << "more\n";
  // Same path and the previous ToOffset return only the appended bytes, without a reset.
  auto more = area.GetClientLogDelta(latest.string(), switched->ToOffset, 0);
  ASSERT_TRUE(more.ok());
  EXPECT_FALSE(more->FullReset);
  EXPECT_EQ(more->Content, "more\n");

  // A full read returns the current file from offset 0 and does not set FullReset.
  auto full = area.GetClientLogFull();
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->Content, "new session started here\nmore\n");
  EXPECT_EQ(full->FromOffset, 0);
  EXPECT_FALSE(full->FullReset);
}

TEST_F(LogAreaTest, LauncherLogReadsAndIsEmptyWhenMissing) {
  auto missing = area.GetLauncherLogDelta(0, 0);
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing->Path, "");
  auto missingFull = area.GetLauncherLogFull();
  ASSERT_TRUE(missingFull.ok());
  EXPECT_EQ(missingFull->Path, "");

  area.LogFrontendError("  boom\r\nat line 3  ");
  area.LogFrontendError(" \n\t ");
  area.LogFrontendError(std::string(3000, 'z'));
  auto log = area.GetLauncherLogDelta(0, 0);
  ASSERT_TRUE(log.ok());
  EXPECT_EQ(log->Source, "launcher.log");
  EXPECT_NE(log->Content.find(" frontend bootstrap failed: boom  at line 3\n"), std::string::npos);
  EXPECT_NE(log->Content.find(" frontend bootstrap failed: unknown startup error\n"), std::string::npos);
  EXPECT_NE(log->Content.find(" frontend bootstrap failed: " + std::string(2048, 'z') + "\n"), std::string::npos);
  EXPECT_EQ(log->Content.find(std::string(2049, 'z')), std::string::npos);
  auto full = area.GetLauncherLogFull();
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->Content, log->Content);
}

TEST_F(LogAreaTest, ExportWritesAReadableFileOrNothingWhenCancelled) {
  // Before saveAnswer is set, the dialog counts as cancelled: the result is ok with an empty path,
  // not an error.
  auto cancelled = area.SaveLogTail("text");
  ASSERT_TRUE(cancelled.ok());
  EXPECT_EQ(*cancelled, "");

  std::string target = (home.dir() / "export.txt").string();
  // The existing longer file checks that the export replaces the old content rather than leaving
  // its tail behind.
  writeFile(target, "an older, longer file");
  context.saveAnswer = target;
  auto saved = area.SaveLogTail("[12:00:00] INFO  client — hello\n");
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(*saved, target);
  EXPECT_EQ(readFile(target), "[12:00:00] INFO  client — hello\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  auto operations = context.operations();
  ASSERT_EQ(operations.size(), 2u);
  // Two operations are recorded. The first is the save dialog with its title and suggested name.
  // Only the name's prefix and total length are checked, so its varying suffix is not pinned.
  EXPECT_EQ(operations[0].rfind("save:Export client logs:talvo-client-logs-", 0), 0u) << operations[0];
  EXPECT_EQ(operations[0].size(), std::string("save:Export client logs:talvo-client-logs-20261216-120000.txt").size());

  // A context getter that returns null makes the export fail with "no context" before any dialog
  // opens.
  LogArea headless{[] { return nullptr; }, [] { return std::string(); }, ""};
  EXPECT_EQ(headless.SaveLogTail("x").message(), "no context");
}

TEST_F(LogAreaTest, UploadNeedsASignedInPlayerAndALog) {
  // Sign-in is checked first (an empty token). With a token, a missing log and an empty client.log
  // both give kNoLogContent.
  EXPECT_EQ(area.UploadClientLog().message(), "not signed in — log in first");
  token = "tlv_token";
  EXPECT_EQ(area.UploadClientLog().message(), kNoLogContent);
  writeFile(home.root() / "client.log", "");
  EXPECT_EQ(area.UploadClientLog().message(), kNoLogContent);
}

TEST_F(LogAreaTest, ClientTailFailsOnlyWhenALogCouldNotBeRead) {
  auto none = area.GetClientLogTail(100);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->Path, "");
  writeFile(home.root() / "client.log", "a\nb\n");
  auto tail = area.GetClientLogTail(0);
  ASSERT_TRUE(tail.ok());
  EXPECT_EQ(tail->Content, "a\nb\n");
  ::chmod((home.root() / "client.log").c_str(), 0);
  if (::geteuid() != 0) {
    EXPECT_EQ(area.GetClientLogTail(0).message(),
              "could not read client log at " + (home.root() / "client.log").string());
  }
}

TEST_F(LogAreaTest, TableListsEveryMethod) {
  std::vector<std::string> names;
  for (const auto& method : area.boundMethods()) names.push_back(method.name);
  // Pins both the names and their order in boundMethods.
  EXPECT_EQ(names, (std::vector<std::string>{"GetClientLogDelta", "GetClientLogFull", "GetClientLogTail", "GetCrashLog",
                                             "GetLauncherLogDelta", "GetLauncherLogFull", "ListCrashLogs",
                                             "LogFrontendError", "SaveLogTail", "UploadClientLog"}));
}

}  // namespace
}  // namespace talvo::session
