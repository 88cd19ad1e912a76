#include "app/config/launcher_config.h"

#include "app/config/json_fields.h"
#include "base/json.h"

namespace talvo {
namespace {

void putString(OrderedJson& out, const char* key, const std::string& value) {
  if (!value.empty()) out[key] = value;
}
void putBool(OrderedJson& out, const char* key, bool value) {
  if (value) out[key] = true;
}
template <class T>
void putNumber(OrderedJson& out, const char* key, T value) {
  if (value != 0) out[key] = value;
}

// A flag of the file that counts as absent unless it holds a boolean, the way
// older versions left it out when it was false.
std::optional<bool> flagIfPresent(const Json& file, const char* key) {
  auto it = file.find(key);
  if (it == file.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace

int LauncherConfig::HeapMin() const { return HeapMinMB > 0 ? HeapMinMB : 1024; }
int LauncherConfig::HeapMax() const { return HeapMaxMB > 0 ? HeapMaxMB : 2048; }

std::string encodeLauncherConfig(const LauncherConfig& c) {
  OrderedJson out = OrderedJson::object();
  out["username"] = c.Username;
  putString(out, "last_tab", c.LastTab);
  out["remember_me"] = c.RememberMe;
  putString(out, "install_uuid", c.InstallUUID);
  putString(out, "device_hash", c.DeviceHash);
  putString(out, "close_action", c.CloseAction);
  putBool(out, "privacy_notice_seen", c.PrivacyNoticeSeen);
  putString(out, "verify_session", c.VerifySession);
  putNumber(out, "heap_min_mb", c.HeapMinMB);
  putNumber(out, "heap_max_mb", c.HeapMaxMB);
  putString(out, "theme_color", c.ThemeColor);
  putString(out, "theme_accent_color", c.ThemeAccentColor);
  putBool(out, "dynamic_accent", c.DynamicAccent);
  putString(out, "font", c.Font);
  putNumber(out, "font_size", c.FontSize);
  putNumber(out, "font_shadow", c.FontShadow);
  out["animations"] = c.Animations;
  putBool(out, "animations_set", c.AnimationsSet);
  if (c.Appearance) out["appearance"] = *c.Appearance;
  // Volumes are always written: 0 is a choice (muted), not "unset", and
  // leaving it out would bring the default back at the next start.
  out["music_volume"] = c.MusicVolume;
  out["sfx_volume"] = c.SfxVolume;
  putString(out, "performance_hotkey", c.PerformanceHotkey);
  putBool(out, "dev_overlay_details", c.DevOverlayDetails);
  out["keyboard_shortcuts"] = c.KeyboardShortcuts;
  putBool(out, "keyboard_shortcuts_set", c.KeyboardShortcutsSet);
  putString(out, "viewport_fps", c.ViewportFPS);
  putBool(out, "model_tweening", c.ModelTweening);
  putNumber(out, "spotify_expires_at", c.SpotifyExpiresAt);
  putString(out, "spotify_display_name", c.SpotifyDisplayName);
  return out.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

LauncherConfigFile decodeLauncherConfig(std::string_view bytes) {
  LauncherConfigFile result;
  Json file = parseJsonQuietly(bytes);
  if (!file.is_object()) return result;

  // Each read keeps the default when its key has the wrong type; the outcome
  // of a single read does not matter here.
  LauncherConfig& c = result.config;
  readString(file, "username", c.Username);
  readString(file, "last_tab", c.LastTab);
  readBool(file, "remember_me", c.RememberMe);
  readString(file, "install_uuid", c.InstallUUID);
  readString(file, "device_hash", c.DeviceHash);
  readString(file, "close_action", c.CloseAction);
  readBool(file, "privacy_notice_seen", c.PrivacyNoticeSeen);
  readString(file, "verify_session", c.VerifySession);
  readInt(file, "heap_min_mb", c.HeapMinMB);
  readInt(file, "heap_max_mb", c.HeapMaxMB);
  readString(file, "theme_color", c.ThemeColor);
  readString(file, "theme_accent_color", c.ThemeAccentColor);
  readBool(file, "dynamic_accent", c.DynamicAccent);
  readString(file, "font", c.Font);
  readInt(file, "font_size", c.FontSize);
  readInt(file, "font_shadow", c.FontShadow);
  readBool(file, "animations", c.Animations);
  readBool(file, "animations_set", c.AnimationsSet);
  readInt(file, "music_volume", c.MusicVolume);
  readInt(file, "sfx_volume", c.SfxVolume);
  readString(file, "performance_hotkey", c.PerformanceHotkey);
  readBool(file, "dev_overlay_details", c.DevOverlayDetails);
  readBool(file, "keyboard_shortcuts", c.KeyboardShortcuts);
  readBool(file, "keyboard_shortcuts_set", c.KeyboardShortcutsSet);
  readString(file, "viewport_fps", c.ViewportFPS);
  readBool(file, "model_tweening", c.ModelTweening);
  readString(file, "spotify_access_token", c.SpotifyAccessToken);
  readString(file, "spotify_refresh_token", c.SpotifyRefreshToken);
  readInt64(file, "spotify_expires_at", c.SpotifyExpiresAt);
  readString(file, "spotify_display_name", c.SpotifyDisplayName);

  if (auto it = file.find("appearance"); it != file.end() && it->is_object()) {
    auto appearance = appearanceFromJson(*it);
    if (appearance && appearance->valid()) c.Appearance = *appearance;
  }

  // Earlier versions left a flag out when it was false and marked the choice
  // with its "_set" key, so a marked choice without the flag means off.
  bool animationsSet = flagIfPresent(file, "animations_set").value_or(false);
  if (animationsSet && !flagIfPresent(file, "animations")) c.Animations = false;
  bool shortcutsSet = flagIfPresent(file, "keyboard_shortcuts_set").value_or(false);
  if (shortcutsSet && !flagIfPresent(file, "keyboard_shortcuts")) c.KeyboardShortcuts = false;

  readString(file, "token", result.legacyToken);
  return result;
}

}  // namespace talvo
