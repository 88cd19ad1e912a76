/*
 * Runs real programs through runProcess. Each test checks one promise: stdout and stderr are
 * captured apart along with the exit status, stdin is fed as given, and a megabyte each way
 * finishes without deadlock. The deadline binds even a child that closed its streams, arguments
 * pass without a shell, and launcher descriptors stay out of the child. findExecutable's PATH
 * lookup is checked last.
 */
#include "base/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace talvo {
namespace {

using namespace std::chrono_literals;

TEST(RunProcess, CapturesOutputAndExitStatus) {
  // The request holds the argument vector, optional stdin bytes and a deadline.
  auto outcome = runProcess({{"sh", "-c", "printf out; printf err >&2; exit 3"}, std::nullopt, 5s});
  ASSERT_TRUE(outcome.ok()) << outcome.message();
  EXPECT_EQ(outcome->stdoutBytes, "out");
  EXPECT_EQ(outcome->stderrBytes, "err");
  EXPECT_EQ(outcome->exitStatus, 3);
  EXPECT_FALSE(outcome->timedOut);
}

TEST(RunProcess, FeedsStandardInputWithoutAddingANewline) {
  // od -c prints every input byte, so an added trailing newline would show up as \n.
  auto outcome = runProcess({{"od", "-An", "-c"}, std::string("a b"), 5s});
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->stdoutBytes.find("\\n"), std::string::npos);
  EXPECT_NE(outcome->stdoutBytes.find("a       b"), std::string::npos) << outcome->stdoutBytes;
}

TEST(RunProcess, LargeInputAndOutputDoNotDeadlock) {
  std::string input(1 << 20, 'x');
  auto outcome = runProcess({{"cat"}, input, 10s});
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->stdoutBytes.size(), input.size());
}

TEST(RunProcess, KillsAChildThatOutlivesTheDeadline) {
  auto started = std::chrono::steady_clock::now();
  auto outcome = runProcess({{"sleep", "30"}, std::nullopt, 300ms});
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->timedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(RunProcess, ChildThatClosesItsStreamsIsStillBoundByTheDeadline) {
  // With both streams closed, end-of-file on the pipes cannot mark the child's end; only the
  // deadline stops it.
  auto outcome = runProcess({{"sh", "-c", "exec >&- 2>&-; sleep 30"}, std::nullopt, 300ms});
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->timedOut);
}

TEST(RunProcess, MissingProgramIsAStartError) {
  auto outcome = runProcess({{"talvo-no-such-program"}, std::nullopt, 1s});
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.message(), "start talvo-no-such-program: executable file not found");
}

TEST(RunProcess, ArgumentsAreNeverInterpretedByAShell) {
  auto outcome = runProcess({{"printf", "%s", "$(echo hacked); `id`"}, std::nullopt, 5s});
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->stdoutBytes, "$(echo hacked); `id`");
}

TEST(RunProcess, LauncherDescriptorsDoNotLeakIntoTheChild) {
  int opened = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(opened, 0);
  // A fixed number lets the child's shell look the descriptor up under /proc/self/fd.
  ASSERT_EQ(::dup2(opened, 57), 57);
  ::close(opened);
  auto outcome = runProcess({{"sh", "-c", "test -e /proc/self/fd/57 && echo leaked || echo closed"}, std::nullopt, 5s});
  ::close(57);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->stdoutBytes, "closed\n");
}

TEST(FindExecutable, SearchesPathAndAcceptsExplicitPaths) {
  EXPECT_TRUE(findExecutable("sh").has_value());
  EXPECT_EQ(findExecutable("/bin/sh").value_or(""), "/bin/sh");
  EXPECT_FALSE(findExecutable("talvo-no-such-program").has_value());
  // An empty name finds nothing rather than matching a folder on PATH.
  EXPECT_FALSE(findExecutable("").has_value());
}

}  // namespace
}  // namespace talvo
