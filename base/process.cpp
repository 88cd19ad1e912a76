/*
 * Runs a helper program with its stdout and stderr, and stdin when bytes are given, connected to
 * pipes, and collects its output and exit status under one deadline. runProcess makes the pipes,
 * hands the child's ends to spawnProgram as dup2 file actions, and closes the parent's copies of
 * those ends. pumpUntilClosed then polls the remaining ends in a single loop until both output
 * pipes reach end of file. The child is reaped with a non-blocking wait against the same deadline,
 * or killed with SIGKILL once it passes.
 */
#include "base/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/spawn.h"
#include "base/unique_fd.h"

namespace talvo {
namespace {

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

bool makePipe(Pipe& pipe) {
  int fds[2];
  // O_CLOEXEC keeps each end out of any other program started; dup2 in the child gives the
  // standard-stream copy a descriptor without the flag.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  return true;
}

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  // S_ISREG rules out directories, which access(X_OK) alone would accept because their execute bit
  // means search.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Drains the child's output and feeds its input until both output pipes close
// or the deadline passes. Returns false when the deadline passed.
bool pumpUntilClosed(UniqueFd& in, const std::string& input, UniqueFd& out, UniqueFd& err, ProcessOutcome& outcome,
                     std::chrono::steady_clock::time_point deadline) {
  size_t written = 0;
  // With nothing to send, closing at once gives the child end of file on its first read.
  if (in.get() >= 0 && input.empty()) in.reset();
  // Non-blocking, a write larger than the pipe's free space returns what fit instead of stalling
  // past the deadline.
  if (in.get() >= 0) ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) | O_NONBLOCK);
  std::array<char, 16384> buffer{};
  while (out.get() >= 0 || err.get() >= 0) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    int outIndex = -1, errIndex = -1, inIndex = -1;
    if (out.get() >= 0) {
      outIndex = static_cast<int>(count);
      fds[count++] = {out.get(), POLLIN, 0};
    }
    if (err.get() >= 0) {
      errIndex = static_cast<int>(count);
      fds[count++] = {err.get(), POLLIN, 0};
    }
    if (in.get() >= 0) {
      inIndex = static_cast<int>(count);
      fds[count++] = {in.get(), POLLOUT, 0};
    }
    // duration_cast truncates, so 0.4 ms left becomes 0; the extra millisecond keeps poll waiting
    // instead of spinning until the deadline.
    int ready = ::poll(fds.data(), count, static_cast<int>(left) + 1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // nothing sensible left to wait for; the caller reaps the child
    }
    auto drain = [&](int index, UniqueFd& fd, std::string& sink) {
      // revents also reports POLLHUP and POLLERR; read then returns 0 or fails, the end is closed,
      // and the loop ends once both outputs are closed.
      if (index < 0 || fds[index].revents == 0) return;
      ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
      if (n > 0)
        sink.append(buffer.data(), static_cast<size_t>(n));
      else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        fd.reset();
    };
    drain(outIndex, out, outcome.stdoutBytes);
    drain(errIndex, err, outcome.stderrBytes);
    if (inIndex >= 0 && fds[inIndex].revents != 0) {
      ssize_t n = ::write(in.get(), input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) in.reset();
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> findExecutable(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (isExecutableFile(name)) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // Using <= lets a trailing colon yield one last empty entry, which stands for the current
  // directory: PATH "/usr/bin:" tries /usr/bin/NAME, then ./NAME.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

Result<ProcessOutcome> runProcess(const ProcessRequest& request) {
  if (request.argv.empty()) return Error("start: empty command");
  const std::string& program = request.argv.front();

  Pipe in, out, err;
  if (!makePipe(out) || !makePipe(err) || (request.stdinBytes && !makePipe(in))) {
    return Error("start " + program + ": " + errnoText(errno));
  }

  SpawnActions actions;
  if (request.stdinBytes) {
    posix_spawn_file_actions_adddup2(actions.get(), in.read.get(), STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), STDERR_FILENO);
  Result<pid_t> started = spawnProgram(request.argv, actions, request.workingDirectory);
  if (!started) return started.error();
  pid_t pid = *started;
  // The parent's copies of the child's ends must be closed: while out.write stays open here,
  // out.read never reaches end of file and the pump would run to the deadline.
  in.read.reset();
  out.write.reset();
  err.write.reset();

  ProcessOutcome outcome;
  auto deadline = std::chrono::steady_clock::now() + request.deadline;
  bool finished =
      pumpUntilClosed(in.write, request.stdinBytes.value_or(std::string()), out.read, err.read, outcome, deadline);

  int status = 0;
  if (finished) {
    // Output closed; the child may still be running (it could have closed its
    // streams itself), so keep honouring the deadline while waiting for it.
    while (true) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) break;
      if (done < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        finished = false;
        break;
      }
      ::usleep(2000);
    }
  }
  if (!finished) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.timedOut = true;
  }
  if (WIFEXITED(status)) {
    outcome.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.exitStatus = -1;
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

}  // namespace talvo
