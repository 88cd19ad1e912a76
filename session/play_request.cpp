#include "session/play_request.h"

namespace talvo::session {

Status beginPlayRequest(GameState& game) {
  if (game.running.load()) return Error("game is already running");
  bool idle = false;
  if (!game.launchInProgress.compare_exchange_strong(idle, true)) return Error("game launch is already in progress");
  // A game may have started between the two checks.
  if (game.running.load()) {
    game.launchInProgress.store(false);
    return Error("game is already running");
  }
  return okStatus();
}

void finishPlayRequest(GameState& game) { game.launchInProgress.store(false); }

}  // namespace talvo::session
