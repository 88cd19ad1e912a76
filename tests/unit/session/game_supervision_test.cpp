// The game process and its supervision with real child processes (the shell
// standing in for Java): what the child inherits, the events and log lines
// of a start and an exit, the crash report hook, and Stop.
#include "session/game_supervision.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>

#include "tests/unit/app/temp_home.h"

namespace talvo::session {
namespace {

using namespace std::chrono_literals;

// Events and crash reports as the supervision delivers them, from any task.
class Recorder {
 public:
  // Appends under the mutex and wakes waiters, because the supervision delivers events from its
  // own task.
  EventSink sink() {
    return [this](const std::string& event, const Json& payload) {
      std::lock_guard lock(mutex_);
      events_.emplace_back(event, payload);
      changed_.notify_all();
    };
  }
  CrashReport crashReport() {
    return [this](int code, std::chrono::system_clock::time_point) {
      std::lock_guard lock(mutex_);
      crashCodes_.push_back(code);
      changed_.notify_all();
    };
  }
  // Waits (at most a minute, so a broken build fails instead of hanging).
  bool waitFor(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 60s, done);
  }
  // A run ends when "game:stopped" is the latest event.
  bool waitForStop() {
    return waitFor([this] { return !events_.empty() && events_.back().first == "game:stopped"; });
  }
  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<int> crashCodes() {
    std::lock_guard lock(mutex_);
    return crashCodes_;
  }
  bool hasCrash() {
    return waitFor([this] { return !crashCodes_.empty(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, Json>> events_;
  std::vector<int> crashCodes_;
};

class GameSupervisionTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  GameState game;
  Recorder seen;

  // Runs the script through /bin/sh -c in place of the Java command line.
  std::vector<std::string> shell(const std::string& script) { return {"/bin/sh", "-c", script}; }
  // The supervision writes its lines to launcher.log under the root; a missing file reads as
  // empty.
  std::string log() { return testing::readFile(home.root() / "launcher.log").value_or(""); }
};

TEST_F(GameSupervisionTest, TheChildGetsNullStreamsTheWorkingDirectoryAndNoLauncherDescriptor) {
  // Descriptors the launcher might hold without close-on-exec: a file and a
  // listening socket.
  int file = ::open("/dev/null", O_RDONLY);
  ASSERT_EQ(::dup2(file, 57), 57);
  ::close(file);
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);

  std::filesystem::path work = home.dir() / "work";
  std::filesystem::create_directories(work);
  // The shell notes where its three streams lead, then replaces its output
  // with the file "fds" and lists its own descriptors there.
  auto process = GameProcess::start(shell("s0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); "
                                          "s2=$(readlink /proc/$$/fd/2); exec > fds; echo $s0 $s1 $s2; "
                                          "ls /proc/$$/fd"),
                                    work);
  ::close(57);
  ::close(listener);
  // The descriptors are closed before this check, so a failed start does not leave them open in
  // the test process.
  ASSERT_TRUE(process.ok()) << process.message();
  GameProcess::Exit exit = (*process)->wait();
  EXPECT_EQ(exit.code, 0);
  EXPECT_EQ(exit.error, "");
  // All three streams lead to /dev/null, "fds" is created in the given working directory, and only
  // 0, 1 and 2 remain.
  EXPECT_EQ(testing::readFile(work / "fds"), "/dev/null /dev/null /dev/null\n0\n1\n2\n");
}

TEST_F(GameSupervisionTest, AnExitIsReportedAfterTheStartAndAnUncleanOneStartsTheCrashReport) {
  struct Case {
    const char* script;
    int code;
  };
  // kill -9 shows that a death by signal is reported as code -1.
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"kill -9 $$", -1}}) {
    Recorder recorder;
    // A fresh Recorder per row keeps each run's events apart, while the GameState is reused, so it
    // must be idle again after every exit.
    Status started = startGame(game, shell(c.script), home.dir(), recorder.sink(), recorder.crashReport());
    ASSERT_TRUE(started.ok()) << started.message();
    ASSERT_TRUE(recorder.waitForStop()) << c.script;
    auto events = recorder.events();
    ASSERT_EQ(events.size(), 2u) << c.script;
    EXPECT_EQ(events[0].first, "game:started");
    int pid = events[0].second.at("pid").get<int>();
    EXPECT_GT(pid, 0);
    // game:stopped carries "ok" as its error text even for non-zero and signal exits.
    EXPECT_EQ(events[1].second, (Json{{"exit_code", c.code}, {"error", "ok"}})) << c.script;
    // Checked right after the stop event, so the state is cleared no later than the event is sent.
    EXPECT_FALSE(game.running.load());
    EXPECT_EQ(game.process.load(), nullptr);
    // Only a non-zero code starts the crash report, and the report receives that same code.
    if (c.code != 0) {
      ASSERT_TRUE(recorder.hasCrash()) << c.script;
      EXPECT_EQ(recorder.crashCodes(), std::vector<int>{c.code});
    } else {
      EXPECT_TRUE(recorder.crashCodes().empty()) << "a clean exit starts no crash report";
    }
    std::string text = log();
    // The log lines carry the pid from game:started, and the exit code followed by err=ok.
    EXPECT_NE(text.find("launched game: pid=" + std::to_string(pid)), std::string::npos) << text;
    EXPECT_NE(text.find("game exited: code=" + std::to_string(c.code) + " err=ok"), std::string::npos) << text;
  }
}

TEST_F(GameSupervisionTest, StopKillsTheGameWhichEndsWithCodeMinusOneAndACrashReport) {
  // exec replaces the shell with sleep, so the signalled pid is the sleeping process, which runs
  // long enough to be stopped.
  ASSERT_TRUE(startGame(game, shell("exec sleep 30"), home.dir(), seen.sink(), seen.crashReport()).ok());
  EXPECT_TRUE(game.running.load());
  std::shared_ptr<GameProcess> process = game.process.load();
  ASSERT_NE(process, nullptr);
  // game:started carries only the pid, and it matches the process held in the state.
  EXPECT_EQ(seen.events().at(0).second, (Json{{"pid", process->pid()}}));
  // The kill ends the process through the normal exit path as code -1, which counts as a crash
  // like any non-zero code.
  ASSERT_TRUE(stopGame(game).ok());
  ASSERT_TRUE(seen.waitForStop());
  EXPECT_EQ(seen.events().back().second, (Json{{"exit_code", -1}, {"error", "ok"}}));
  ASSERT_TRUE(seen.hasCrash());
  EXPECT_EQ(seen.crashCodes(), std::vector<int>{-1});
  EXPECT_NE(log().find("stopping game: pid=" + std::to_string(process->pid())), std::string::npos);
  EXPECT_FALSE(game.running.load());

  // Nothing runs any more: Stop does nothing, and the ended process can't be
  // signalled (its id may belong to someone else by now).
  EXPECT_TRUE(stopGame(game).ok());
  // The test's shared_ptr keeps the object alive after the state dropped it, so kill can still be
  // called and reports the finished state.
  EXPECT_EQ(process->kill().message(), "process already finished");
}

TEST_F(GameSupervisionTest, StopWithoutAGameSucceedsWithoutALogLine) {
  // With no game running, stopping succeeds and writes nothing to the log.
  EXPECT_TRUE(stopGame(game).ok());
  EXPECT_EQ(log().find("stopping game"), std::string::npos);
}

TEST_F(GameSupervisionTest, AStartThatFailsLeavesTheStateIdleAndSaysWhy) {
  struct Case {
    std::vector<std::string> argv;
    std::filesystem::path directory;
    std::string error;
  };
  // A missing executable and a missing working directory both fail at spawn, each with its own
  // reason prefixed by "could not spawn Java:".
  for (const Case& c : {Case{{"/nonexistent/jre/bin/java", "-jar", "Talvo.jar"},
                             home.dir(),
                             "could not spawn Java: start /nonexistent/jre/bin/java: executable file not found"},
                        Case{shell("exit 0"), home.dir() / "missing",
                             "could not spawn Java: start /bin/sh: No such file or directory"}}) {
    Status started = startGame(game, c.argv, c.directory, seen.sink(), seen.crashReport());
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.message(), c.error);
    // A failed start leaves running false, no process and no events, so the same GameState serves
    // the next row.
    EXPECT_FALSE(game.running.load());
    EXPECT_EQ(game.process.load(), nullptr);
    EXPECT_TRUE(seen.events().empty());
  }
}

TEST_F(GameSupervisionTest, WithoutAWindowNothingIsEmittedButTheStateStillFollowsTheGame) {
  // A null sink means no window: nothing is emitted, yet the crash report still runs with code 5.
  ASSERT_TRUE(startGame(game, shell("exit 5"), home.dir(), nullptr, seen.crashReport()).ok());
  ASSERT_TRUE(seen.hasCrash());
  EXPECT_EQ(seen.crashCodes(), std::vector<int>{5});
  EXPECT_TRUE(seen.events().empty());
}

}  // namespace
}  // namespace talvo::session
