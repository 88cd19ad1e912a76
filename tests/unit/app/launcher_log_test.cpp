// The launcher log and the install root it lives in: kept only under a home
// directory, private to the user, never written through a planted link.
#include "app/config/launcher_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/paths.h"
#include "tests/unit/app/temp_home.h"

namespace talvo {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempHome;
using testing::writeFile;

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(LauncherLog, TheRootIsMadePrivateAndTheLogReadableOnlyByTheUser) {
  TempHome home;
  logLine("first line");
  EXPECT_EQ(modeOf(home.root()), 0700u);
  EXPECT_EQ(modeOf(logPath()), 0600u);
  EXPECT_NE(readFile(logPath()).value_or("").find(" first line\n"), std::string::npos);

  // A log kept by an earlier launcher, readable by everyone, is closed up.
  fs::permissions(logPath(), fs::perms(0644));
  logLine("second line");
  EXPECT_EQ(modeOf(logPath()), 0600u);
}

TEST(LauncherLog, ALinkInPlaceOfTheLogIsNotFollowed) {
  TempHome home;
  fs::create_directories(home.root());
  writeFile(home.dir() / "victim", "someone else's file\n");
  fs::create_symlink(home.dir() / "victim", logPath());
  logLine("ipc: listening on 127.0.0.1:4242");
  EXPECT_EQ(readFile(home.dir() / "victim"), "someone else's file\n");
  EXPECT_TRUE(fs::is_symlink(logPath())) << "the link is left as it is";
}

// No HOME and no home in the password database (a uid without an entry):
// nothing is kept, and nothing lands in the shared temporary directory.
TEST(InstallRoot, WithoutAHomeNothingIsKeptAnywhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "switching to a uid without a password entry needs root";
  TempHome scratch;  // serves as the temporary directory here
  ::chmod(scratch.dir().c_str(), 0777);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::unsetenv("HOME");
    ::setenv("TMPDIR", scratch.dir().c_str(), 1);
    if (::setresgid(54321, 54321, 54321) != 0 || ::setresuid(54321, 54321, 54321) != 0) ::_exit(10);
    if (!installRoot().empty()) ::_exit(11);
    Status root = ensureInstallRoot();
    if (root.ok() || root.message() != "could not resolve user home directory") ::_exit(12);
    logLine("startup: nowhere to go");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not switch user, 11: an install root, 12: not refused";
  EXPECT_TRUE(fs::is_empty(scratch.dir())) << "something was written to the temporary directory";
}

}  // namespace
}  // namespace talvo
