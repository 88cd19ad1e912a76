// Admitting one Play at a time: a Play is refused while a game runs or while
// another Play is preparing.
#pragma once

#include "base/result.h"
#include "session/game_state.h"

namespace talvo::session {

// Sets the launch-in-progress flag. Errors: "game is already running",
// "game launch is already in progress". Any thread.
Status beginPlayRequest(GameState& game);

// Clears the launch-in-progress flag.
void finishPlayRequest(GameState& game);

// Calls finishPlayRequest when the scope ends, on every way out of a Play
// that beginPlayRequest admitted.
class PlayRequestScope {
 public:
  explicit PlayRequestScope(GameState& game) : game_(game) {}
  ~PlayRequestScope() { finishPlayRequest(game_); }
  PlayRequestScope(const PlayRequestScope&) = delete;
  PlayRequestScope& operator=(const PlayRequestScope&) = delete;

 private:
  GameState& game_;
};

}  // namespace talvo::session
