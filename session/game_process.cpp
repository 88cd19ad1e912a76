/*
 * Starts the client through spawnWithNullStreams and tracks it by its pid. wait() and kill() both
 * hold reapMu_, so kill() either signals before the reap or sees reaped_ and refuses. A kill
 * during the unlocked WNOWAIT wait reaches the process while it is still alive or still unreaped.
 */
#include "session/game_process.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "base/spawn.h"

namespace talvo::session {

Result<std::shared_ptr<GameProcess>> GameProcess::start(const std::vector<std::string>& argv,
                                                        const std::filesystem::path& workingDirectory) {
  Result<pid_t> pid = spawnWithNullStreams(argv, workingDirectory.string());
  if (!pid) return pid.error();
  return std::shared_ptr<GameProcess>(new GameProcess(*pid));
}

GameProcess::Exit GameProcess::wait() {
  Exit exit;
  siginfo_t info{};
  // WNOWAIT leaves the ended process unreaped, so its id stays ours until
  // the reap below, which kill() can't overtake.
  int waited = 0;
  // Retries only on EINTR; any other failure records the error text, but the reap below still
  // runs.
  while ((waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT)) != 0 && errno == EINTR) {
  }
  if (waited != 0) exit.error = std::string("wait: ") + std::strerror(errno);
  std::lock_guard lock(reapMu_);
  int status = 0;
  pid_t reaped = 0;
  while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  if (reaped == pid_) {
    // A process ended by a signal is not WIFEXITED, so its code stays -1.
    if (WIFEXITED(status)) exit.code = WEXITSTATUS(status);
  } else if (exit.error.empty()) {
    exit.error = std::string("wait: ") + std::strerror(errno);
  }
  // Set even when waitpid failed, so kill() refuses from then on.
  reaped_ = true;
  return exit;
}

Status GameProcess::kill() {
  std::lock_guard lock(reapMu_);
  if (reaped_) return Error("process already finished");
  if (::kill(pid_, SIGKILL) != 0) return Error(std::string("kill: ") + std::strerror(errno));
  return okStatus();
}

}  // namespace talvo::session
