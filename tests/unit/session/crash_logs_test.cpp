/*
 * Tests the crash-file listing. parseCrashFileName accepts only hs_err_pid<digits>.log and
 * replay_pid<digits>.log. scanCrashLogs searches the two directories from crashLogScanDirs, keeps
 * regular files whose names parse plus session-previous.txt, and orders them by modification time,
 * newest first. getCrashLog reads only a path spelled exactly as the scan lists it, capped at
 * kCrashLogBytes, and findHsErrSnippet takes the newest hs_err file. Modification times are set
 * through utimensat so that both the order and the expected UTC text are predictable.
 */
#include "session/crash_logs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/unit/app/temp_home.h"

namespace talvo::session {
namespace {

using talvo::testing::TempHome;
using talvo::testing::writeFile;

// Sets only the modification time (UTIME_OMIT leaves the access time) with nanosecond precision
// and without following links. at(1000) becomes {1000, 0}, which the scan prints as
// 1970-01-01T00:16:40Z.
void setTime(const std::filesystem::path& path, std::chrono::system_clock::time_point when) {
  auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
  timespec times[2] = {{0, UTIME_OMIT},
                       {static_cast<time_t>(sinceEpoch.count() / 1000000000), sinceEpoch.count() % 1000000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Whole seconds plus milliseconds since the epoch; at(1000, 500) is 1000.5 s.
std::chrono::system_clock::time_point at(int64_t seconds, int64_t millis = 0) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(seconds) + std::chrono::milliseconds(millis));
}

TEST(ParseCrashFileName, OnlyTheTwoPatterns) {
  struct Case {
    const char* name;
    const char* kind;  // null: not a crash file
    int64_t pid;
  };
  // The rejected names cover a missing number, the wrong extension, upper case, a trailing
  // non-digit, a leading extra character, text after .log, and a 19-digit number.
  for (const Case& c :
       {Case{"hs_err_pid12345.log", "hs_err", 12345}, Case{"replay_pid77.log", "replay", 77},
        Case{"hs_err_pid.log", nullptr, 0}, Case{"hs_err_pid12.txt", nullptr, 0}, Case{"HS_ERR_PID1.log", nullptr, 0},
        Case{"hs_err_pid1x.log", nullptr, 0}, Case{"xhs_err_pid1.log", nullptr, 0},
        Case{"hs_err_pid1.log.bak", nullptr, 0}, Case{"hs_err_pid1234567890123456789.log", nullptr, 0}}) {
    auto parsed = parseCrashFileName(c.name);
    if (c.kind == nullptr) {
      EXPECT_FALSE(parsed.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.name;
    EXPECT_EQ(parsed->kind, c.kind);
    EXPECT_EQ(parsed->pid, c.pid);
  }
}

class CrashLogs : public ::testing::Test {
 protected:
  TempHome home;
  // Members initialize in declaration order, so home exists before root is read from it.
  std::filesystem::path root = home.root();
};

TEST_F(CrashLogs, ScanListsFilesNewestFirstAndSkipsDirectoriesAndLinks) {
  EXPECT_TRUE(scanCrashLogs(root).empty());  // no directories at all
  writeFile(root / "hs_err_pid12345.log", "fatal\n");
  writeFile(root / "logs" / "replay_pid77.log", "replay\n");
  writeFile(root / "logs" / "session-previous.txt", "previous\n");
  writeFile(root / "hs_err_pid12.txt", "no\n");
  // A matching directory and a matching symbolic link to a file outside the root must both be
  // skipped. With hs_err_pid12.txt rejected by name, three of the six entries remain.
  std::filesystem::create_directories(root / "hs_err_pid1.log");
  writeFile(home.dir() / "elsewhere.log", "secret\n");
  std::filesystem::create_symlink(home.dir() / "elsewhere.log", root / "hs_err_pid9.log");
  setTime(root / "hs_err_pid12345.log", at(1000));
  setTime(root / "logs" / "replay_pid77.log", at(3000));
  setTime(root / "logs" / "session-previous.txt", at(2000));

  // Times of 3000, 2000 and 1000 s give replay, session_previous, hs_err. session-previous has no
  // pid, so its PID is 0, and the hs_err size of 6 is "fatal\n".
  auto list = scanCrashLogs(root);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Name, "replay_pid77.log");
  EXPECT_EQ(list[0].Kind, "replay");
  EXPECT_EQ(list[0].PID, 77);
  EXPECT_EQ(list[0].Path, (root / "logs" / "replay_pid77.log").string());
  EXPECT_EQ(list[1].Kind, "session_previous");
  EXPECT_EQ(list[1].PID, 0);
  EXPECT_EQ(list[2].Kind, "hs_err");
  EXPECT_EQ(list[2].PID, 12345);
  EXPECT_EQ(list[2].Size, 6);
  EXPECT_EQ(list[2].ModifiedAt, "1970-01-01T00:16:40Z");
  // The expected string relies on the keys coming out in alphabetical order.
  Json json = list[2];
  EXPECT_EQ(json.dump(), R"({"kind":"hs_err","modified_at":"1970-01-01T00:16:40Z","name":"hs_err_pid12345.log",)"
                         R"("path":")" +
                             list[2].Path + R"(","pid":12345,"size":6})");
}

TEST_F(CrashLogs, OrderFollowsTheTimeNotItsText) {
  // "…:40Z" sorts above "…:40.5Z" as text although it is the older time.
  writeFile(root / "hs_err_pid1.log", "older\n");
  writeFile(root / "hs_err_pid2.log", "newer\n");
  setTime(root / "hs_err_pid1.log", at(1000));
  setTime(root / "hs_err_pid2.log", at(1000, 500));
  auto list = scanCrashLogs(root);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "hs_err_pid2.log");
  // The extra 500 ms prints as .5 with no trailing zeros.
  EXPECT_EQ(list[0].ModifiedAt, "1970-01-01T00:16:40.5Z");
  // findHsErrSnippet uses the same time order, so it takes the file that is half a second newer.
  auto snippet = findHsErrSnippet(root);
  EXPECT_EQ(snippet.path, (root / "hs_err_pid2.log").string());
  EXPECT_EQ(snippet.text, "newer\n");
}

TEST_F(CrashLogs, ContentIsCappedAndOnlyListedFilesCanBeRead) {
  // At 3 MiB the file exceeds the cap; getting exactly kCrashLogBytes bytes of 'a' shows the read
  // stops right before the marked byte, and Truncated records that more existed.
  std::string big(3 << 20, 'a');
  big[kCrashLogBytes] = 'B';  // the first byte left out
  writeFile(root / "hs_err_pid5.log", big);
  auto content = getCrashLog(root, (root / "hs_err_pid5.log").string());
  ASSERT_TRUE(content.ok()) << content.message();
  EXPECT_EQ(content->Content, std::string(kCrashLogBytes, 'a'));
  EXPECT_TRUE(content->Truncated);
  Json json = *content;
  EXPECT_EQ(json["truncated"], true);
  EXPECT_EQ(json["kind"], "hs_err");

  // A file under the cap in logs is returned whole and is not marked truncated.
  writeFile(root / "logs" / "hs_err_pid6.log", "small");
  auto small = getCrashLog(root, (root / "logs" / "hs_err_pid6.log").string());
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small->Content, "small");
  EXPECT_FALSE(small->Truncated);

  EXPECT_EQ(getCrashLog(root, "").message(), "crash log path is empty");
  // The file exists and has a crash-file name, but the client subdirectory is not one of the
  // scanned directories, so it is refused.
  std::string elsewhere = (root / "client" / "hs_err_pid7.log").string();
  writeFile(elsewhere, "x");
  EXPECT_EQ(getCrashLog(root, elsewhere).message(), "crash log not in allowlist: " + elsewhere);
  // The same file by another spelling of its path is not listed either.
  std::string dotted = (root / "." / "hs_err_pid5.log").string();
  EXPECT_EQ(getCrashLog(root, dotted).message(), "crash log not in allowlist: " + dotted);
}

TEST_F(CrashLogs, SnippetIsTheHeadOfTheNewestFatalErrorFile) {
  // With no files, or with only a replay file, the snippet has an empty path.
  EXPECT_EQ(findHsErrSnippet(root).path, "");
  writeFile(root / "replay_pid3.log", "replay is never the snippet\n");
  EXPECT_EQ(findHsErrSnippet(root).path, "");
  writeFile(root / "hs_err_pid4.log", std::string(40000, 'h'));
  auto snippet = findHsErrSnippet(root);
  // A 40000-byte file is cut to exactly kHsErrSnippetBytes.
  EXPECT_EQ(snippet.text.size(), static_cast<size_t>(kHsErrSnippetBytes));
}

// The directories are the root followed by its logs subdirectory; an empty root yields none.
TEST(CrashLogScanDirs, RootThenLogs) {
  auto dirs = crashLogScanDirs("/home/u/Talvo");
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0], "/home/u/Talvo");
  EXPECT_EQ(dirs[1], "/home/u/Talvo/logs");
  EXPECT_TRUE(crashLogScanDirs("").empty());
}

}  // namespace
}  // namespace talvo::session
