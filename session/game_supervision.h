// Starting the game client and following it to its end: the running flag,
// the process handle, the "game:started" and "game:stopped" events, the
// launcher log lines and the crash report after an unclean exit.
//
// Lifetime: `game` must outlive the watcher task, which holds a reference to
// it until the process has ended (in the launcher it lives for the whole
// process).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "session/game_process.h"
#include "session/game_state.h"

namespace talvo::session {

// Sends an event to the page; empty when there is no window context.
using EventSink = std::function<void(const std::string& event, const Json& payload)>;

// Called on a task of its own after an exit with a code other than 0.
using CrashReport = std::function<void(int exitCode, std::chrono::system_clock::time_point started)>;

// Starts `argv` in `workingDirectory`; then sets the running flag, stores the
// process, logs "launched game: pid=N", emits "game:started" {"pid"} and
// starts watchGame on a task of its own (so "game:stopped" always follows
// "game:started"). Error: "could not spawn Java: <cause>". The caller holds
// the launch lock.
Status startGame(GameState& game, const std::vector<std::string>& argv, const std::filesystem::path& workingDirectory,
                 EventSink emit, CrashReport crashReport);

// Waits for `process` to end; clears the running flag and the process
// handle; logs "game exited: code=N err=TEXT"; starts `crashReport` on a
// task of its own unless the code is 0; emits "game:stopped" {"exit_code",
// "error"}, the error being "ok" or the wait's error. Blocks.
void watchGame(GameState& game, const EventSink& emit, const std::shared_ptr<GameProcess>& process,
               std::chrono::system_clock::time_point started, const CrashReport& crashReport);

// Kills the running game (SIGKILL) after logging "stopping game: pid=N";
// succeeds at once when none runs. The watcher sees the end and clears the
// state. Errors: the signal's (for example when the process just ended).
Status stopGame(GameState& game);

}  // namespace talvo::session
