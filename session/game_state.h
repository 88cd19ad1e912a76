// The state of the game client process that several areas read: whether a
// game runs and whether a Play is being prepared. Atomics, no lock.
#pragma once

#include <atomic>

namespace talvo {

struct GameState {
  std::atomic<bool> running{false};           // a game client process is alive
  std::atomic<bool> launchInProgress{false};  // a Play is preparing or starting the client
};

}  // namespace talvo
