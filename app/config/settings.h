// The launcher settings as the page sees and changes them, and the appearance
// theme file. applyLauncherSettings, publicLauncherSettings and
// encodeAppearanceTheme are pure; loadSettings and saveSettings work on the
// configuration store under its lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/config/appearance.h"
#include "app/config/config_store.h"
#include "app/config/launcher_config.h"
#include "base/json.h"
#include "base/result.h"

namespace talvo {

inline constexpr size_t kAppearanceThemeLimit = 16384;

// The page's view of the current configuration; secrets and the install UUID
// itself are never part of it.
struct LauncherSettings {
  std::string Username;
  bool RememberMe = false;
  bool InstallUUIDConfigured = false;
  std::string CloseAction;
  int HeapMinMB = 0;  // effective value: 1024 when the field is below 1
  int HeapMaxMB = 0;  // effective value: 2048 when the field is below 1
  std::string ThemeColor;
  std::string ThemeAccentColor;
  bool DynamicAccent = false;
  std::string Font;
  int FontSize = 0;
  int FontShadow = 0;
  bool Animations = false;
  int MusicVolume = 0;
  int SfxVolume = 0;
  std::string PerformanceHotkey;
  bool DevOverlayDetails = false;
  bool KeyboardShortcuts = false;
  std::string ViewportFPS;
  bool ModelTweening = false;
  std::optional<LauncherAppearance> Appearance;

  bool operator==(const LauncherSettings&) const = default;
};

// "username", "remember_me", "install_uuid_configured", "animations" and
// "keyboard_shortcuts" always; the others only when not empty, 0 or false;
// "appearance" when present.
template <class J>
void to_json(J& json, const LauncherSettings& settings);

LauncherSettings publicLauncherSettings(const LauncherConfig& config);

// Applies every known key of `map` (a JSON object) that has the expected JSON
// type; others are ignored. Numbers are cut toward zero and clamped into their
// range. "appearance": null removes the appearance, a valid object sets it, an
// invalid one is ignored (saveSettings refuses it beforehand). Afterwards the
// effective heap minimum never exceeds the effective maximum.
void applyLauncherSettings(LauncherConfig& config, const Json& map);

// The page's LoadConfig: the settings of the current configuration, built
// under the configuration lock.
LauncherSettings loadSettings(ConfigStore& store);

// The page's SaveSettings: all or nothing. An invalid appearance fails with
// "invalid launcher appearance settings" and a failed file write returns the
// write error; either way neither the file nor the current configuration
// changes. A "remember_me" key also stores or deletes the sign-in token at
// once. Holds the configuration lock for the whole run.
Result<LauncherSettings> saveSettings(ConfigStore& store, const Json& map);

// Checks a theme text and returns it re-encoded (two-space indentation, keys
// in field order, unknown keys dropped). Errors: "appearance theme exceeds 16
// KiB" (checked before parsing), "invalid Talvo appearance theme".
Result<std::string> encodeAppearanceTheme(std::string_view text);

}  // namespace talvo
