// The launcher's process-wide objects, built once in dependency order. Both
// the window program and the developer tool construct exactly one.
#pragma once

#include "app/app.h"
#include "app/config/config_store.h"
#include "identity/credential_store.h"
#include "session/game_state.h"
#include "shell/http.h"

namespace talvo {

struct Launcher {
  LinuxSecretServiceTokenStore tokenItem = launcherAuthorizationItem();
  LinuxSecretServiceTokenStore spotifyItem = spotifyAuthorizationItem();
  ConfigStore config{tokenItem, spotifyItem};
  GameState game;
  App app{config, game};
};

// The handler of the page's origin: the embedded front end, then the asset
// proxy as the fallback, all behind the cross-origin isolation middleware.
shell::HttpHandler launcherPageHandler();

}  // namespace talvo
