// Peers run as another user of the machine (uid and gid 65534) for tests of
// what a loopback listener or client accepts from strangers, and a way to
// make the system refuse new threads. Both need root: only root can start a
// program as another user, and root itself ignores process limits.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/spawn.h"
#include "base/unique_fd.h"

namespace talvo::testing {

inline constexpr uid_t kForeignUid = 65534;
inline constexpr const char* kNeedsRoot =
    "needs root: the peer must run as a second user (setpriv --reuid=65534), which only root can start";

inline bool canActAsAnotherUser() { return ::geteuid() == 0; }

// A program run as uid 65534 with its standard output on a pipe. Ended
// (SIGKILL) and reaped when the object goes, whatever state it is in.
class ForeignProcess {
 public:
  explicit ForeignProcess(const std::vector<std::string>& command) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    std::vector<std::string> argv{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.insert(argv.end(), command.begin(), command.end());
    SpawnActions streams;
    posix_spawn_file_actions_addopen(streams.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(streams.get(), writeEnd.get(), 1);
    posix_spawn_file_actions_addopen(streams.get(), 2, "/dev/null", O_WRONLY, 0);
    auto pid = spawnProgram(argv, streams);
    if (!pid) return;
    pid_ = *pid;
    output_ = std::move(readEnd);
  }
  ForeignProcess(const ForeignProcess&) = delete;
  ForeignProcess& operator=(const ForeignProcess&) = delete;
  ~ForeignProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }

  bool started() const { return pid_ > 0; }

  // Its output up to the next line feed, within `limit`; what came before
  // the end of its output when it ends sooner.
  std::string readLine(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::string line;
    auto until = std::chrono::steady_clock::now() + limit;
    char c;
    while (true) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd waiting{output_.get(), POLLIN, 0};
      if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return line;
      if (::read(output_.get(), &c, 1) != 1 || c == '\n') return line;
      line.push_back(c);
    }
  }

  // Waits for the program to end; its exit status (-1 after a signal).
  int wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  UniqueFd output_;
};

// A loopback client as uid 65534: connects to `port`, sends `bytes` (printf
// format, so "\n" is a line feed), then prints everything it receives until
// the other side closes, and a last line "closed".
inline std::vector<std::string> foreignClient(int port, const std::string& bytes) {
  return {"bash", "-c",
          "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + " || exit 3; printf '" + bytes +
              "' >&3; cat <&3; echo; echo closed"};
}

// A loopback listener as uid 65534: prints its port, then waits 3 s for one
// connection and prints "got:" with what it received (a line feed as a
// backslash and "n"),
// or "got:none" when nobody connected.
inline std::vector<std::string> foreignListener() {
  return {"perl", "-MIO::Socket::INET", "-MIO::Select", "-e",
          "$|=1; my $s = IO::Socket::INET->new(LocalAddr => '127.0.0.1', LocalPort => 0, Listen => 5) or die;"
          " print $s->sockport, \"\\n\"; unless (IO::Select->new($s)->can_read(3)) { print \"got:none\\n\"; exit 0 }"
          " my $c = $s->accept; my $got = ''; my $sel = IO::Select->new($c);"
          " while ($sel->can_read(2)) { my $n = sysread($c, my $b, 4096); last unless $n; $got .= $b; }"
          " $got =~ s/\\n/\\\\n/g; print \"got:$got\\n\"; sleep 10;"};
}

// While it lives, this process (already uid 65534 or not root, see below)
// can start no new thread: the soft process limit is lowered to 1. Meant for
// death-test children. Root ignores the limit, so a root child first becomes
// uid 65534 for good.
class NoNewThreads {
 public:
  NoNewThreads() {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kForeignUid, kForeignUid, kForeignUid) != 0 ||
          ::setresuid(kForeignUid, kForeignUid, kForeignUid) != 0) {
        std::_Exit(90);
      }
    }
    ::getrlimit(RLIMIT_NPROC, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = 1;
    if (::setrlimit(RLIMIT_NPROC, &lowered) != 0) std::_Exit(91);
  }
  ~NoNewThreads() { lift(); }
  NoNewThreads(const NoNewThreads&) = delete;
  NoNewThreads& operator=(const NoNewThreads&) = delete;

  void lift() { ::setrlimit(RLIMIT_NPROC, &saved_); }

 private:
  rlimit saved_{};
};

}  // namespace talvo::testing
