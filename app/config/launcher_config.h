// The launcher's configuration record and its file form ("config.json").
// Pure encoding and decoding; reading, writing and locking live in
// config_store.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/config/appearance.h"

namespace talvo {

// Field order is the key order of the file. Defaults are the values before a
// file is read and for every key a file lacks.
struct LauncherConfig {
  std::string Token;     // bearer token; never in the file, only in memory and the credential store
  std::string Username;  // written always; emptied on write when RememberMe is false
  std::string LastTab;
  bool RememberMe = true;
  std::string InstallUUID;
  std::string DeviceHash;
  std::string CloseAction;  // "tray", "exit" or empty
  bool PrivacyNoticeSeen = false;
  std::string VerifySession;
  int HeapMinMB = 0;  // 0 or less: HeapMin() gives the default
  int HeapMaxMB = 0;
  std::string ThemeColor = "#9B5CF6";
  std::string ThemeAccentColor = "#D4A34A";
  bool DynamicAccent = false;
  std::string Font = "Inter";
  int FontSize = 13;
  int FontShadow = 0;
  bool Animations = true;
  bool AnimationsSet = true;
  std::optional<LauncherAppearance> Appearance;
  int MusicVolume = 35;
  int SfxVolume = 80;
  std::string PerformanceHotkey = "F3";
  bool DevOverlayDetails = false;
  bool KeyboardShortcuts = true;
  bool KeyboardShortcutsSet = true;
  std::string ViewportFPS = "Fps 30";
  bool ModelTweening = false;
  std::string SpotifyAccessToken;   // secret: never written, read from older files only
  std::string SpotifyRefreshToken;  // secret: never written, read from older files only
  int64_t SpotifyExpiresAt = 0;
  std::string SpotifyDisplayName;

  // The heap sizes in MB that the game gets: the field when above 0, else
  // 1024 and 2048.
  int HeapMin() const;
  int HeapMax() const;

  bool operator==(const LauncherConfig&) const = default;
};

// The file bytes: JSON with two-space indentation, keys in field order, no
// trailing line feed. Keys marked "when set" are left out when empty, 0 or
// false; "username", "remember_me", "animations" and "keyboard_shortcuts" are
// always written, "appearance" when present. The secrets (Token and the two
// Spotify tokens) are never written. Invalid UTF-8 in a string is replaced,
// so encoding never fails.
std::string encodeLauncherConfig(const LauncherConfig& config);

// What a configuration file holds: the record and, from files of earlier
// versions, the bearer token that those kept in the file.
struct LauncherConfigFile {
  LauncherConfig config;
  std::string legacyToken;
};

// Decodes file bytes tolerantly and never fails: text that isn't a JSON
// object gives the defaults; a key with a value of the wrong type keeps its
// default while the others are read. Also applies what older files meant:
// "animations_set" (or "keyboard_shortcuts_set") true without the flag itself
// means the flag is off, and an appearance that fails validation is dropped.
LauncherConfigFile decodeLauncherConfig(std::string_view bytes);

}  // namespace talvo
