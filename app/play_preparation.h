// What Play re-checks before it starts the game, on the same progress rows
// as the preparation flow: a missing Java runtime is installed ("jre"), the
// client is brought to the verified release, offline from the last verified
// one ("client"), and the cache root is made ("cache").
#pragma once

#include "app/preparation_flow.h"
#include "base/result.h"
#include "shell/shell_context.h"

namespace talvo {

// Runs the three steps in order in the install root of the current home
// directory, each ending its row with one final emission; stops at the first
// failure. Errors: "could not resolve user home directory", "JRE fetch
// failed: %w", "Talvo.jar verification failed: %w" (also logged), "game
// cache root failed: %w". Blocks the calling thread.
Status preparePlay(shell::ShellContext* context, const PreparationWork& work);

}  // namespace talvo
