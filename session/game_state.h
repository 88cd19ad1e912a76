// The state of the game client that several areas read: whether a game runs,
// whether a Play is being prepared, the running process, and the lock that
// lets one launch at a time start a process. One object per launcher
// process, shared by every task.
//
// The flags and the process are atomics read and written without a lock.
// launchMu is held for the whole of one launch: the final checks, the start
// of the process and its "game:started" event (sending an event never
// blocks); never during the preparation before it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "session/game_process.h"

namespace talvo {

struct GameState {
  // A game client process is alive: set after a successful start, cleared by
  // the watcher when the process has ended.
  std::atomic<bool> running{false};
  // A Play is preparing or starting the client (beginPlayRequest sets it in
  // one compare-and-swap, finishPlayRequest clears it).
  std::atomic<bool> launchInProgress{false};
  // The running process; empty when none. Stored after the start, emptied
  // by the watcher.
  std::atomic<std::shared_ptr<session::GameProcess>> process;
  // Held for the whole of one launch.
  std::mutex launchMu;
};

}  // namespace talvo
