// One started game client process: its id, the wait for its end, and the
// kill signal.
//
// The wait sees the end without reaping first, then reaps under the same lock
// that kill() takes, and kill() refuses once the process is reaped. So a
// signal can only ever reach this process, never one that the system gave
// the same id after it ended.
//
// Threads: wait() on the watcher's task, once; pid() and kill() from any.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"

namespace talvo::session {

class GameProcess {
 public:
  // How the process ended.
  struct Exit {
    int code = -1;      // the exit status; -1 when a signal ended it or no status is known
    std::string error;  // the wait's error text; empty when waiting worked
  };

  // Starts `argv` (argv[0] the program's path) in `workingDirectory`, with
  // the launcher's environment, standard streams on the null device and no
  // other descriptor of the launcher. Errors: "start NAME: cause".
  static Result<std::shared_ptr<GameProcess>> start(const std::vector<std::string>& argv,
                                                    const std::filesystem::path& workingDirectory);

  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Blocks until the process ends and reaps it.
  Exit wait();

  // Sends SIGKILL. Errors: "process already finished" once it was reaped,
  // "kill: cause" when the signal can't be sent.
  Status kill();

 private:
  explicit GameProcess(pid_t pid) : pid_(pid) {}

  const pid_t pid_;
  std::mutex reapMu_;  // guards reaped_; held while reaping and while signalling
  bool reaped_ = false;
};

}  // namespace talvo::session
