/*
 * Converts between the stored launcher configuration and the settings object the page reads and
 * writes. publicLauncherSettings copies the page-visible fields out and to_json serialises them.
 * applyLauncherSettings checks a page's JSON object and merges it back in. loadSettings and
 * saveSettings run those steps on the store's current configuration through its update().
 * encodeAppearanceTheme validates and re-encodes a standalone theme document.
 */
#include "app/config/settings.h"

#include <algorithm>
#include <cmath>

#include "app/config/json_fields.h"

namespace talvo {
namespace {

// Returns a pointer to the value under `key`, or null when the object has no such key.
const Json* member(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

void applyString(const Json& map, const char* key, std::string& field) {
  const Json* v = member(map, key);
  // A value of any other JSON type leaves the field as it was.
  if (v != nullptr && v->is_string()) field = v->get<std::string>();
}

// Returns whether the field was set, so callers can record that the value was chosen explicitly.
bool applyBool(const Json& map, const char* key, bool& field) {
  const Json* v = member(map, key);
  if (v == nullptr || !v->is_boolean()) return false;
  field = v->get<bool>();
  return true;
}

// Any JSON number: cut toward zero, then clamped (in floating point, so huge
// values can't overflow the conversion).
void applyNumber(const Json& map, const char* key, int& field, int low, int high) {
  const Json* v = member(map, key);
  if (v == nullptr || !v->is_number()) return;
  // Example: 5000.9 becomes 5000 and stays; -3.7 becomes -3 and is raised to the low bound; 1e20
  // is lowered to the high bound before the cast.
  double whole = std::trunc(v->get<double>());
  field = static_cast<int>(std::clamp(whole, static_cast<double>(low), static_cast<double>(high)));
}

template <class J>
void putString(J& out, const char* key, const std::string& value) {
  if (!value.empty()) out[key] = value;
}
template <class J>
void putNumber(J& out, const char* key, int value) {
  if (value != 0) out[key] = value;
}
template <class J>
void putFlag(J& out, const char* key, bool value) {
  if (value) out[key] = true;
}

}  // namespace

template <class J>
void to_json(J& json, const LauncherSettings& s) {
  // Assigning a fresh object drops any earlier content, so the output holds only the keys written
  // below. With OrderedJson they come out in this order.
  json = J::object();
  json["username"] = s.Username;
  json["remember_me"] = s.RememberMe;
  json["install_uuid_configured"] = s.InstallUUIDConfigured;
  putString(json, "close_action", s.CloseAction);
  putNumber(json, "heap_min_mb", s.HeapMinMB);
  putNumber(json, "heap_max_mb", s.HeapMaxMB);
  putString(json, "theme_color", s.ThemeColor);
  putString(json, "theme_accent_color", s.ThemeAccentColor);
  putFlag(json, "dynamic_accent", s.DynamicAccent);
  putString(json, "font", s.Font);
  putNumber(json, "font_size", s.FontSize);
  putNumber(json, "font_shadow", s.FontShadow);
  json["animations"] = s.Animations;
  // 0 is muted, which the page must see as such.
  json["music_volume"] = s.MusicVolume;
  json["sfx_volume"] = s.SfxVolume;
  putString(json, "performance_hotkey", s.PerformanceHotkey);
  putFlag(json, "dev_overlay_details", s.DevOverlayDetails);
  json["keyboard_shortcuts"] = s.KeyboardShortcuts;
  putString(json, "viewport_fps", s.ViewportFPS);
  putFlag(json, "model_tweening", s.ModelTweening);
  if (s.Appearance) json["appearance"] = *s.Appearance;
}

// The template is defined in this file, so both JSON types in use are instantiated here for other
// files to link against.
template void to_json<Json>(Json&, const LauncherSettings&);
template void to_json<OrderedJson>(OrderedJson&, const LauncherSettings&);

LauncherSettings publicLauncherSettings(const LauncherConfig& c) {
  LauncherSettings s;
  s.Username = c.Username;
  s.RememberMe = c.RememberMe;
  // Only whether an install UUID exists is exposed; neither the UUID nor the token is copied.
  s.InstallUUIDConfigured = !c.InstallUUID.empty();
  s.CloseAction = c.CloseAction;
  // Uses the effective values from HeapMin and HeapMax, not the raw fields.
  s.HeapMinMB = c.HeapMin();
  s.HeapMaxMB = c.HeapMax();
  s.ThemeColor = c.ThemeColor;
  s.ThemeAccentColor = c.ThemeAccentColor;
  s.DynamicAccent = c.DynamicAccent;
  s.Font = c.Font;
  s.FontSize = c.FontSize;
  s.FontShadow = c.FontShadow;
  s.Animations = c.Animations;
  s.MusicVolume = c.MusicVolume;
  s.SfxVolume = c.SfxVolume;
  s.PerformanceHotkey = c.PerformanceHotkey;
  s.DevOverlayDetails = c.DevOverlayDetails;
  s.KeyboardShortcuts = c.KeyboardShortcuts;
  s.ViewportFPS = c.ViewportFPS;
  s.ModelTweening = c.ModelTweening;
  s.Appearance = c.Appearance;
  return s;
}

void applyLauncherSettings(LauncherConfig& c, const Json& map) {
  // Anything but an object is ignored. "username" and "install_uuid_configured" are never applied,
  // so the page can't change them.
  if (!map.is_object()) return;
  applyBool(map, "remember_me", c.RememberMe);
  applyString(map, "close_action", c.CloseAction);
  applyNumber(map, "heap_min_mb", c.HeapMinMB, 256, 16384);
  applyNumber(map, "heap_max_mb", c.HeapMaxMB, 256, 16384);
  applyString(map, "theme_color", c.ThemeColor);
  applyString(map, "theme_accent_color", c.ThemeAccentColor);
  applyBool(map, "dynamic_accent", c.DynamicAccent);
  applyString(map, "font", c.Font);
  applyNumber(map, "font_size", c.FontSize, 10, 20);
  applyNumber(map, "font_shadow", c.FontShadow, 0, 100);
  // Only an explicit boolean marks these two as set; a missing or mistyped key leaves the mark
  // untouched.
  if (applyBool(map, "animations", c.Animations)) c.AnimationsSet = true;
  applyNumber(map, "music_volume", c.MusicVolume, 0, 100);
  applyNumber(map, "sfx_volume", c.SfxVolume, 0, 100);
  applyString(map, "performance_hotkey", c.PerformanceHotkey);
  applyBool(map, "dev_overlay_details", c.DevOverlayDetails);
  if (applyBool(map, "keyboard_shortcuts", c.KeyboardShortcuts)) c.KeyboardShortcutsSet = true;
  applyString(map, "viewport_fps", c.ViewportFPS);
  applyBool(map, "model_tweening", c.ModelTweening);
  if (auto it = map.find("appearance"); it != map.end()) {
    // An explicit null clears the appearance. An object that fails to decode or isn't valid is
    // skipped, and the old appearance stays.
    if (it->is_null()) {
      c.Appearance.reset();
    } else if (auto appearance = appearanceFromJson(*it); appearance && appearance->valid()) {
      c.Appearance = *appearance;
    }
  }
  // Runs after both heap keys, so the pair is checked together: saving a minimum of 4096 with a
  // maximum of 2048 leaves both at 2048.
  if (c.HeapMax() < c.HeapMin()) c.HeapMinMB = c.HeapMax();
}

LauncherSettings loadSettings(ConfigStore& store) {
  // update holds the lock while the settings are copied out, so they reflect one consistent
  // configuration.
  return store.update([](LauncherConfig& current) { return publicLauncherSettings(current); });
}

Result<LauncherSettings> saveSettings(ConfigStore& store, const Json& map) {
  if (!map.is_object()) return Error("settings must be a JSON object");
  // The appearance is checked before the lock is taken, by decoding its re-serialised text. An
  // invalid one returns that decode error and nothing changes.
  if (auto it = map.find("appearance"); it != map.end() && !it->is_null()) {
    if (auto checked = decodeLauncherAppearance(it->dump()); !checked) return checked.error();
  }
  auto saved = store.update([&](LauncherConfig& current) -> Result<LauncherSettings> {
    // Works on a copy and writes the file first. current is replaced only after a successful
    // write, so a failed write leaves both the file and the in-memory configuration as they were.
    LauncherConfig changed = current;
    applyLauncherSettings(changed, map);
    if (Status written = writeLauncherConfig(changed); !written) return written.error();
    current = std::move(changed);
    return publicLauncherSettings(current);
  });
  // Remember-me decides whether the sign-in token stays in the credential
  // store; the store is updated outside the configuration lock.
  if (auto it = map.find("remember_me"); saved && it != map.end() && it->is_boolean()) store.saveCredentials();
  return saved;
}

Result<std::string> encodeAppearanceTheme(std::string_view text) {
  // The size is checked before parsing, so an oversized text is never parsed.
  if (text.size() > kAppearanceThemeLimit) return Error("appearance theme exceeds 16 KiB");
  Json theme = parseJsonQuietly(text);
  int version = 0;
  std::optional<LauncherAppearance> appearance;
  // The theme must be an object with version exactly 1 and an "appearance" key. Anything else,
  // including text that doesn't parse, ends in the invalid-theme error.
  if (theme.is_object() && readInt(theme, "version", version) && version == 1 && theme.contains("appearance")) {
    appearance = appearanceFromJson(theme.at("appearance"));
  }
  if (!appearance || !appearance->valid()) return Error("invalid Talvo appearance theme");
  OrderedJson out = OrderedJson::object();
  out["version"] = 1;
  out["appearance"] = *appearance;
  // Rebuilt from the decoded appearance, so unknown keys are dropped. The replace handler
  // substitutes invalid UTF-8 during the dump instead of throwing.
  return out.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace talvo
