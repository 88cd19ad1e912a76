// The player's purges of the game cache and the client archive.
#include "app/app.h"
#include "install/cache_check.h"
#include "install/install_paths.h"

namespace talvo {
namespace {

install::PurgeGate gateOf(const GameState& game) { return {game.running.load(), game.launchInProgress.load()}; }

}  // namespace

install::PurgeResult App::PurgeClientCache() {
  return install::purgeCacheDir(install::clientCacheDir(), gateOf(game_));
}

install::PurgeResult App::PurgeClientJar() { return install::purgeJarAt(clientJarPath(), "Talvo.jar", gateOf(game_)); }

}  // namespace talvo
