/*
 * Tests writeLauncherFile's whole-file replacement. The new bytes, including zero bytes, land
 * exactly, the result has mode 0600, and a failure at temp creation, write or rename leaves the
 * old target with no ".talvo-save-" name behind. Two tests fork a child: one keeps a file-size
 * limit away from the test process, the other kills a looping writer to check that the target is
 * always one complete version.
 */
#include "app/config/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/unit/app/temp_home.h"

namespace talvo {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempHome;
using testing::writeFile;

// Names starting with ".talvo-save-" count as left-behind temporaries. rfind at position 0 is a
// prefix test.
std::vector<std::string> leftoverTemps(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".talvo-save-", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(WriteLauncherFile, ReplacesTargetWithOwnerOnlyFileAndLeavesNoTemporary) {
  TempHome home;
  fs::path target = home.dir() / "config.json";
  // The old content is longer than the new, so a write that failed to truncate would leave
  // trailing bytes. Mode 0644 proves the mode is set to 0600, not kept.
  writeFile(target, "old contents that are longer than the new ones");
  ::chmod(target.c_str(), 0644);

  // The explicit length of 9 keeps the embedded zero byte, which a C-string would cut off after
  // "new".
  ASSERT_TRUE(writeLauncherFile(target, std::string("new\0bytes", 9)).ok());

  EXPECT_EQ(readFile(target), std::string("new\0bytes", 9));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(leftoverTemps(home.dir()).empty());
}

// Each case forces one step of the write to fail and checks that the error
// names that step, the target is untouched and no temporary name is left.
struct FailureCase {
  const char* name;
  const char* errorStart;
  std::function<fs::path(const fs::path& dir)> prepare;  // returns the target path
};

TEST(WriteLauncherFile, FailuresLeaveTargetAndNoTemporary) {
  std::vector<FailureCase> cases = {
      {"target is a directory", "rename ",
       [](const fs::path& dir) {
         fs::create_directory(dir / "occupied");
         writeFile(dir / "occupied" / "inside", "keep");
         return dir / "occupied";
       }},
      {"directory missing", "create temporary file in ", [](const fs::path& dir) { return dir / "gone" / "f"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    fs::path target = c.prepare(home.dir());
    Status status = writeLauncherFile(target, "payload");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message().rfind(c.errorStart, 0), 0u) << status.message();
    EXPECT_TRUE(leftoverTemps(home.dir()).empty());
    // In the directory case, its content must survive the failed rename.
    if (fs::is_directory(target)) {
      EXPECT_EQ(readFile(target / "inside"), "keep");
    }
  }
}

// A write that the file-size limit cuts short: run in a child so the limit
// stays there.
TEST(WriteLauncherFile, ShortWriteFailsAndRemovesTemporary) {
  TempHome home;
  fs::path target = home.dir() / "config.json";
  writeFile(target, "old");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // Ignoring SIGXFSZ makes writing past the limit return an error instead of killing the child.
  // 1024 bytes against a 64 KiB payload forces a short write.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Status status = writeLauncherFile(target, std::string(64 * 1024, 'x'));
    ::_exit(!status.ok() && status.message().rfind("write ", 0) == 0 ? 0 : 1);
  }
  int wstatus = 0;
  ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "the write did not fail with a write error";
  EXPECT_EQ(readFile(target), "old");
  EXPECT_TRUE(leftoverTemps(home.dir()).empty());
}

// A writer killed at random moments never leaves a half-written target: it
// is always one of the two complete versions.
TEST(WriteLauncherFile, KilledWriterLeavesOldOrNewFile) {
  TempHome home;
  fs::path target = home.dir() / "config.json";
  // Distinct letters and sizes, 256 KiB and 300 KiB, make any mix of the two versions fail the
  // equality check.
  const std::string a(256 * 1024, 'a');
  const std::string b(300 * 1024, 'b');
  ASSERT_TRUE(writeLauncherFile(target, a).ok());
  // A fixed seed makes the kill moments, 0 to 15 ms after fork, the same on every run.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delay(0, 15000);
  for (int round = 0; round < 40; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child alternates between the two versions forever. Only SIGKILL ends it, at an
      // arbitrary step of a write.
      for (int i = 0;; ++i) (void)writeLauncherFile(target, i % 2 == 0 ? b : a);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    auto contents = readFile(target);
    ASSERT_TRUE(contents.has_value()) << "round " << round;
    ASSERT_TRUE(*contents == a || *contents == b) << "round " << round << ": " << contents->size() << " bytes";
  }
}

}  // namespace
}  // namespace talvo
