// Starting work on a thread of its own that nobody joins. The system may
// refuse a thread (a process limit, no memory for a stack); that refusal is
// an error of the one call or connection that wanted the thread, never the
// end of the process, so every detached thread of the launcher starts here.
#pragma once

#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/result.h"

namespace talvo {

// Runs `task` on a new detached thread. When no thread can be started the
// task never runs and is destroyed here (so what it owns, a connection for
// example, is released at once). Errors: "cannot start a task: <cause>".
template <class Task>
Status startDetachedTask(Task&& task) {
  try {
    std::thread(std::forward<Task>(task)).detach();
  } catch (const std::system_error& refused) {
    return Error(std::string("cannot start a task: ") + refused.what());
  }
  return okStatus();
}

}  // namespace talvo
