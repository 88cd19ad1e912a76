// Starting helper programs with an argument vector: never through a shell, so
// no argument can change what runs. The child gets only its three standard
// streams; every other descriptor of the launcher is closed on exec.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace talvo {

// The absolute path of `name` found on PATH, or nothing. A name containing a
// slash is returned as it is when it names an executable file.
std::optional<std::string> findExecutable(const std::string& name);

struct ProcessRequest {
  std::vector<std::string> argv;          // argv[0] is the program (a path or a name on PATH)
  std::optional<std::string> stdinBytes;  // none: the child's stdin is the null device
  std::chrono::milliseconds deadline{5000};
  std::optional<std::string> workingDirectory;
};

struct ProcessOutcome {
  bool timedOut = false;  // the deadline passed and the child was killed
  int exitStatus = -1;    // the exit code, or -1 when the child was ended by a signal
  int signal = 0;         // the signal that ended the child, 0 when it exited
  std::string stdoutBytes;
  std::string stderrBytes;
};

// Runs the program to its end or to the deadline, whichever comes first; on
// the deadline the child is killed (SIGKILL) and reaped. Fails only when the
// program could not be started ("start NAME: cause").
Result<ProcessOutcome> runProcess(const ProcessRequest& request);

}  // namespace talvo
