// The one way the launcher starts a program: posix_spawn with an argument
// vector, never a shell, so no argument can change what runs. The child gets
// exactly the standard streams its caller sets up; every other descriptor of
// the launcher (sockets, lock files, pipes of other children) is closed in it,
// close-on-exec or not. It starts with no blocked signals and default signal
// handling, whatever the launching thread had.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace talvo {

// Owns one posix_spawn_file_actions_t for the scope.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// Starts argv[0] (a path, or a name found on PATH) with the launcher's
// environment. `streams` holds the caller's set-up of descriptors 0 to 2; the
// closing of every descriptor from 3 up and the change into
// `workingDirectory` are added after it. Returns the child's process id; the
// caller reaps it. Errors: "start NAME: cause" (also when the working
// directory can't be entered).
Result<pid_t> spawnProgram(const std::vector<std::string>& argv, SpawnActions& streams,
                           const std::optional<std::string>& workingDirectory = std::nullopt);

// spawnProgram with all three standard streams on the null device.
Result<pid_t> spawnWithNullStreams(const std::vector<std::string>& argv,
                                   const std::optional<std::string>& workingDirectory = std::nullopt);

}  // namespace talvo
