// The game client's Java command line: heap sizes, the bridge's port and
// one-time token, the player's settings as "talvo." system properties, then
// the client archive. Pure; each entry is one argument of the argument
// vector, never a shell word.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/config/launcher_config.h"
#include "session/ipc_bridge.h"

namespace talvo::session {

// The settings options, in this order, each only when its rule holds:
// musicVolume and sfxVolume (0 to 100), uiFont (not empty), fontSize (10 to
// 20), fontShadow (0 or more), animations (when set), perfHotkey (not empty),
// devOverlay (always), keyboardShortcuts (when set), viewportFPS (not empty),
// modelTweening (always), themeColor and themeAccentColor (not empty),
// dynamicAccent (always). Texts are passed as stored.
std::vector<std::string> launcherSettingsAsJVMArgs(const LauncherConfig& config);

// `javaBin`, "-Xms<HeapMin>m", "-Xmx<HeapMax>m", the bridge's
// "-Dtalvo.ipcToken=" and "-Dtalvo.ipcPort=" (only with a bridge whose port
// is not 0), the settings options, "-jar", `clientJar`. The heap sizes are
// passed as configured, without comparing them.
std::vector<std::string> javaCommandLine(const std::filesystem::path& javaBin, const std::filesystem::path& clientJar,
                                         const LauncherConfig& config, const std::optional<BridgeCredentials>& bridge);

}  // namespace talvo::session
