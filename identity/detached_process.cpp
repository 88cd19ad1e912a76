#include "identity/detached_process.h"

#include <sys/wait.h>

#include <cerrno>

#include "base/detached_task.h"
#include "base/spawn.h"

namespace talvo::identity {
namespace {

void reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Status startDetached(const std::vector<std::string>& argv) {
  Result<pid_t> pid = spawnWithNullStreams(argv);
  if (!pid) return pid.error();
  // No task to spare: the child is left to be reaped when the launcher ends.
  (void)startDetachedTask([pid = *pid] { reap(pid); });
  return okStatus();
}

}  // namespace talvo::identity
