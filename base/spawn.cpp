/*
 * Starts a program with posix_spawn after resolving its path through findExecutable, with the
 * signal mask and dispositions reset and every descriptor from 3 up closed in the child. Callers
 * describe the standard streams through SpawnActions, and spawnProgram appends its own actions to
 * that same list. spawnWithNullStreams is the variant that points all three streams at the null
 * device.
 */
#include "base/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "base/process.h"

extern char** environ;

namespace talvo {
namespace {

// No blocked signals and every signal at its default action: a GLib worker
// thread may block signals, and an ignored signal would stay ignored across
// exec.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
};

}  // namespace

Result<pid_t> spawnProgram(const std::vector<std::string>& argv, SpawnActions& streams,
                           const std::optional<std::string>& workingDirectory) {
  if (argv.empty()) return Error("start: empty command");
  const std::string& program = argv.front();
  // The lookup uses the launcher's own current directory and PATH, before the child changes to
  // workingDirectory.
  auto resolved = findExecutable(program);
  if (!resolved) return Error("start " + program + ": executable file not found");

  // File actions run in the order added, so this runs after the caller's dup2 onto 0, 1 and 2 and
  // leaves those alone.
  posix_spawn_file_actions_addclosefrom_np(streams.get(), 3);
  if (workingDirectory) posix_spawn_file_actions_addchdir_np(streams.get(), workingDirectory->c_str());

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  SpawnAttributes attributes;
  pid_t pid = 0;
  // posix_spawn returns an error number rather than setting errno, hence strerror(rc).
  int rc = ::posix_spawn(&pid, resolved->c_str(), streams.get(), attributes.get(), args.data(), environ);
  if (rc != 0) return Error("start " + program + ": " + std::strerror(rc));
  return pid;
}

Result<pid_t> spawnWithNullStreams(const std::vector<std::string>& argv,
                                   const std::optional<std::string>& workingDirectory) {
  SpawnActions streams;
  posix_spawn_file_actions_addopen(streams.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(streams.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(streams.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  return spawnProgram(argv, streams, workingDirectory);
}

}  // namespace talvo
