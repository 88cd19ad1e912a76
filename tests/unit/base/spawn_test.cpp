/*
 * Checks spawnWithNullStreams in two cases. First, the child must start with an empty signal mask
 * and no ignored standard signals, even though the calling thread blocks some and the process
 * ignores SIGPIPE. Second, a working directory that cannot be entered must fail the spawn with the
 * errno text.
 */
#include "base/spawn.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace talvo {
namespace {

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits for the child and returns its exit code, or -1 if it did not exit normally.
int reap(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A GLib worker thread may block signals and a launcher may ignore SIGPIPE;
// neither must reach the game.
TEST(SpawnProgram, TheChildStartsWithNoBlockedAndNoIgnoredSignals) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("talvo-spawn-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto previous = ::signal(SIGPIPE, SIG_IGN);
  Result<pid_t> pid = Error("not started");
  // The spawn runs on its own thread, so the blocked SIGTERM and SIGINT apply only there and not
  // to the test runner.
  std::thread([&] {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // The child writes its signal lines to a file named status in its working directory, dir. That
    // file is read back after the child is reaped.
    pid = spawnWithNullStreams({"/bin/sh", "-c", "exec grep -E '^Sig(Blk|Ign)' /proc/self/status > status"},
                               dir.string());
  }).join();
  ::signal(SIGPIPE, previous);
  ASSERT_TRUE(pid.ok()) << pid.message();
  EXPECT_EQ(reap(*pid), 0);
  std::string status = readAll(dir / "status");
  std::filesystem::remove_all(dir);
  EXPECT_NE(status.find("SigBlk:\t0000000000000000"), std::string::npos) << status;
  // Signals 1 to 31; the C library's own real-time signals above them are its business.
  size_t ignored = status.find("SigIgn:\t");
  ASSERT_NE(ignored, std::string::npos) << status;
  // The SigIgn value is 16 hex digits after its 8-character label. The mask 0x7fffffff keeps the
  // bits of signals 1 to 31.
  EXPECT_EQ(std::stoull(status.substr(ignored + 8, 16), nullptr, 16) & 0x7fffffffULL, 0u) << status;
}

TEST(SpawnProgram, AWorkingDirectoryThatCannotBeEnteredIsAStartError) {
  Result<pid_t> pid = spawnWithNullStreams({"/bin/sh", "-c", "exit 0"}, "/nonexistent/talvo");
  ASSERT_FALSE(pid.ok());
  EXPECT_EQ(pid.message(), "start /bin/sh: No such file or directory");
}

}  // namespace
}  // namespace talvo
