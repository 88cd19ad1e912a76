/*
 * Spawns an editor with its streams redirected and hands the child to a detached waiter task,
 * which reaps it and marks its end in an EditorEnd. The launch then waits up to the settle time on
 * that record to tell an early exit from a running editor. The record is held through a
 * shared_ptr, so it stays valid for the waiter after startMapEditor returns.
 */
#include "support/map_editor_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "app/config/launcher_log.h"
#include "base/detached_task.h"
#include "base/spawn.h"
#include "base/unique_fd.h"

namespace talvo::support {
namespace {

// Set by the waiter when the editor has ended; shared because the waiter
// outlives the launch.
struct EditorEnd {
  std::mutex mu;  // guards ended
  std::condition_variable changed;
  bool ended = false;
};

std::string exitCause(int status) {
  if (WIFSIGNALED(status)) return "signal: " + std::string(strsignal(WTERMSIG(status)));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

Result<bool> startMapEditor(const MapEditor& editor, const std::filesystem::path& java,
                            const std::filesystem::path& root, const std::filesystem::path& editorLog,
                            std::chrono::milliseconds settle) {
  // The descriptor is close-on-exec, so the child keeps only the copy made as its standard error.
  UniqueFd log(::open(editorLog.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  SpawnActions streams;
  posix_spawn_file_actions_addopen(streams.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(streams.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (log.get() >= 0) {
    posix_spawn_file_actions_adddup2(streams.get(), log.get(), STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(streams.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  Result<pid_t> started = spawnProgram({java.string(), "-cp", "lib/*", editor.mainClass}, streams, root.string());
  if (!started) {
    // spawnProgram names the program; the editor's name is what the user knows.
    std::string cause = started.message();
    // Keeps the text after the first ": ", so "<program>: <cause>" becomes "start <editor name>:
    // <cause>"; a message without ": " is kept whole.
    if (size_t colon = cause.find(": "); colon != std::string::npos) cause = cause.substr(colon + 2);
    return Error("start " + editor.name + ": " + cause);
  }
  pid_t pid = *started;

  auto end = std::make_shared<EditorEnd>();
  Status waiting = startDetachedTask([pid, end, name = editor.name] {
    int status = reap(pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) logLine(name + " exited: " + exitCause(status));
    std::lock_guard hold(end->mu);
    end->ended = true;
    end->changed.notify_all();
  });
  if (!waiting) {
    // Nobody could reap it later: end it now rather than leave a zombie.
    ::kill(pid, SIGKILL);
    reap(pid);
    return Error("start " + editor.name + ": " + waiting.message());
  }

  std::unique_lock hold(end->mu);
  // The predicate is checked before any wait, so an editor that ended earlier is still seen; true
  // means it ended within settle, whatever its status.
  if (end->changed.wait_for(hold, settle, [&] { return end->ended; })) {
    return Error(editor.name + " closed during startup. See Talvo/map-editors.log for details");
  }
  return true;
}

}  // namespace talvo::support
