/*
 * Tests the launcher config file's round trip. encodeLauncherConfig must write exact bytes in a
 * fixed key order and leave out the token fields. decodeLauncherConfig must fall back to defaults
 * for text that is not an object, and per key for a wrong-typed value. It must also apply the
 * "_set" marker rules, keep an appearance only when it is valid as a whole, and hand back a legacy
 * "token" key apart from the config. The heap accessors supply defaults for non-positive sizes.
 */
#include "app/config/launcher_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/unit/app/appearance_fixture.h"

namespace talvo {
namespace {

TEST(LauncherConfigHeap, UnsetOrNonPositiveSizesGiveDefaults) {
  struct Case {
    int minMB, maxMB, wantMin, wantMax;
  };
  // Zero and negative sizes both give 1024 and 2048. {1, 1} comes back as 1 and 1, so any positive
  // size passes through with no larger floor.
  const Case cases[] = {{0, 0, 1024, 2048}, {-5, -1, 1024, 2048}, {1, 1, 1, 1}, {512, 8192, 512, 8192}};
  for (const auto& c : cases) {
    LauncherConfig config;
    config.HeapMinMB = c.minMB;
    config.HeapMaxMB = c.maxMB;
    EXPECT_EQ(config.HeapMin(), c.wantMin) << c.minMB;
    EXPECT_EQ(config.HeapMax(), c.wantMax) << c.maxMB;
  }
}

// Every token field is filled so the encode test can prove they are dropped. MusicVolume 0 and the
// false flags check that zero and false values still reach the file.
LauncherConfig sampleConfig() {
  LauncherConfig c;
  c.Token = "bearer-token-that-must-never-reach-the-file";
  c.Username = "ada@example.com";
  c.LastTab = "news";
  c.InstallUUID = "0f8e2c4a-1b3d-4e5f-8a9b-0c1d2e3f4a5b";
  c.CloseAction = "tray";
  c.PrivacyNoticeSeen = true;
  c.HeapMaxMB = 4096;
  c.Animations = false;
  c.MusicVolume = 0;
  c.KeyboardShortcuts = false;
  c.ViewportFPS = "Fps 60";
  c.ModelTweening = true;
  c.SpotifyAccessToken = "spotify-access";
  c.SpotifyRefreshToken = "spotify-refresh";
  c.SpotifyExpiresAt = 1700000000123;
  // The non-ASCII bytes must appear unchanged in the encoded text, without escaping.
  c.SpotifyDisplayName = "Ada \xc3\xa9";
  return c;
}

// Lines use two-space indentation, the text has no trailing newline, and the three token fields
// are absent. Theme, font, sfx and hotkey values come from the defaults, since the sample never
// sets them.
TEST(EncodeLauncherConfig, WritesExactBytesInTableOrderWithoutSecrets) {
  const std::string want =
      "{\n"
      "  \"username\": \"ada@example.com\",\n"
      "  \"last_tab\": \"news\",\n"
      "  \"remember_me\": true,\n"
      "  \"install_uuid\": \"0f8e2c4a-1b3d-4e5f-8a9b-0c1d2e3f4a5b\",\n"
      "  \"close_action\": \"tray\",\n"
      "  \"privacy_notice_seen\": true,\n"
      "  \"heap_max_mb\": 4096,\n"
      "  \"theme_color\": \"#9B5CF6\",\n"
      "  \"theme_accent_color\": \"#D4A34A\",\n"
      "  \"font\": \"Inter\",\n"
      "  \"font_size\": 13,\n"
      "  \"animations\": false,\n"
      "  \"animations_set\": true,\n"
      "  \"music_volume\": 0,\n"
      "  \"sfx_volume\": 80,\n"
      "  \"performance_hotkey\": \"F3\",\n"
      "  \"keyboard_shortcuts\": false,\n"
      "  \"keyboard_shortcuts_set\": true,\n"
      "  \"viewport_fps\": \"Fps 60\",\n"
      "  \"model_tweening\": true,\n"
      "  \"spotify_expires_at\": 1700000000123,\n"
      "  \"spotify_display_name\": \"Ada \xc3\xa9\"\n"
      "}";
  EXPECT_EQ(encodeLauncherConfig(sampleConfig()), want);
}

// With everything emptied, only six keys survive: username, remember_me, animations, music_volume,
// sfx_volume and keyboard_shortcuts. These are written even when empty, false or zero, while other
// empty keys are dropped.
TEST(EncodeLauncherConfig, AlwaysKeysStayWhenEmptyAndAppearanceNestsAfterAnimationsSet) {
  LauncherConfig c;
  c.RememberMe = false;
  c.ThemeColor = "";
  c.ThemeAccentColor = "";
  c.Font = "";
  c.FontSize = 0;
  c.AnimationsSet = false;
  c.MusicVolume = 0;
  c.SfxVolume = 0;
  c.PerformanceHotkey = "";
  c.KeyboardShortcutsSet = false;
  c.ViewportFPS = "";
  // "animations" and "keyboard_shortcuts" read true here even though both "_set" markers are
  // false.
  EXPECT_EQ(encodeLauncherConfig(c),
            "{\n  \"username\": \"\",\n  \"remember_me\": false,\n  \"animations\": true,\n"
            "  \"music_volume\": 0,\n  \"sfx_volume\": 0,\n  \"keyboard_shortcuts\": true\n}");

  LauncherConfig withAppearance;
  withAppearance.Appearance = testing::validAppearance();
  std::string text = encodeLauncherConfig(withAppearance);
  // The appearance object is placed right after animations_set and before music_volume, with
  // members indented one level deeper.
  EXPECT_NE(text.find("  \"animations_set\": true,\n  \"appearance\": {\n    \"mode\": \"dark\",\n"
                      "    \"separate\": false,\n    \"profile\": {\n      \"preset\": \"ember\","),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"pointer_cursors\": false\n  },\n  \"music_volume\": 35,"), std::string::npos) << text;
  // Nesting an object must not add a trailing newline either.
  EXPECT_NE(text.back(), '\n');
}

// A negative HeapMinMB must survive the round trip, so the raw field is written as is and only
// HeapMin() substitutes the default.
TEST(DecodeLauncherConfig, ReadsBackWhatItWrites) {
  LauncherConfig c = sampleConfig();
  c.Appearance = testing::validAppearance();
  c.HeapMinMB = -5;
  LauncherConfigFile file = decodeLauncherConfig(encodeLauncherConfig(c));
  LauncherConfig want = c;
  // The encoder writes no token fields, so the expected config clears them before the whole-value
  // comparison.
  want.Token.clear();
  want.SpotifyAccessToken.clear();
  want.SpotifyRefreshToken.clear();
  // Guards the sample: the zero-volume round trip is only tested while the sample stays muted.
  ASSERT_EQ(c.MusicVolume, 0) << "the sample must hold a muted volume";
  EXPECT_EQ(file.config, want);
  EXPECT_FALSE(file.config.KeyboardShortcuts);
  EXPECT_FALSE(file.config.Animations);
  EXPECT_EQ(file.legacyToken, "");
}

TEST(DecodeLauncherConfig, TextThatIsNotAJsonObjectGivesDefaults) {
  // Covers empty, non-JSON, a truncated object, an array, a string, a number and null. Each must
  // give the default config and no legacy token.
  for (const char* text : {"", "not json", "{\"username\": \"x\"", "[]", "\"text\"", "42", "null"}) {
    LauncherConfigFile file = decodeLauncherConfig(text);
    EXPECT_EQ(file.config, LauncherConfig{}) << text;
    EXPECT_EQ(file.legacyToken, "") << text;
  }
}

// One key at a time gets a value of the wrong type in an otherwise valid
// file: that key keeps its default, every other key is read.
TEST(DecodeLauncherConfig, WrongTypedKeyKeepsDefaultOthersAreRead) {
  // The reread check below relies on every key here being written back by the encoder at these
  // values.
  const Json good = {{"username", "bob"},           {"remember_me", false},      {"heap_min_mb", 700},
                     {"heap_max_mb", 3000},         {"font", "Cinzel"},          {"font_size", 15},
                     {"music_volume", 10},          {"animations", false},       {"spotify_expires_at", 99},
                     {"privacy_notice_seen", true}, {"viewport_fps", "Fps 144"}, {"install_uuid", "u"}};
  struct Case {
    const char* key;
    Json wrong;
    std::function<bool(const LauncherConfig&)> keptDefault;
  };
  const LauncherConfig d;
  // The fractional 700.5, and 1e12 and 9999999999 (both beyond int range), are refused rather than
  // truncated. The string "false" and the number 1 are not taken as booleans.
  const std::vector<Case> cases = {
      {"heap_min_mb", "big", [&](const LauncherConfig& c) { return c.HeapMinMB == d.HeapMinMB; }},
      {"heap_min_mb", 700.5, [&](const LauncherConfig& c) { return c.HeapMinMB == d.HeapMinMB; }},
      {"heap_max_mb", 1e12, [&](const LauncherConfig& c) { return c.HeapMaxMB == d.HeapMaxMB; }},
      {"heap_max_mb", 9999999999, [&](const LauncherConfig& c) { return c.HeapMaxMB == d.HeapMaxMB; }},
      {"username", 5, [&](const LauncherConfig& c) { return c.Username == d.Username; }},
      {"remember_me", "false", [&](const LauncherConfig& c) { return c.RememberMe == d.RememberMe; }},
      {"font", false, [&](const LauncherConfig& c) { return c.Font == d.Font; }},
      {"font_size", "14", [&](const LauncherConfig& c) { return c.FontSize == d.FontSize; }},
      {"music_volume", Json::array(), [&](const LauncherConfig& c) { return c.MusicVolume == d.MusicVolume; }},
      {"spotify_expires_at", "soon", [&](const LauncherConfig& c) { return c.SpotifyExpiresAt == 0; }},
      {"privacy_notice_seen", 1, [&](const LauncherConfig& c) { return !c.PrivacyNoticeSeen; }},
      {"viewport_fps", Json::object(), [&](const LauncherConfig& c) { return c.ViewportFPS == d.ViewportFPS; }},
  };
  for (const auto& c : cases) {
    Json file = good;
    // Only this key is spoiled; every other key keeps its good value.
    file[c.key] = c.wrong;
    LauncherConfig got = decodeLauncherConfig(file.dump()).config;
    EXPECT_TRUE(c.keptDefault(got)) << c.key << " = " << c.wrong.dump();
    // Every other key was still read: each written key reads back as given.
    Json reread = Json::parse(encodeLauncherConfig(got));
    for (const auto& [key, value] : good.items()) {
      if (key == c.key) continue;
      EXPECT_EQ(reread.value(key, Json()), value) << c.key << " spoiled " << key;
    }
  }
}

TEST(DecodeLauncherConfig, ChoiceMarkerWithoutFlagMeansOff) {
  struct Case {
    const char* text;
    bool animations, shortcuts;
  };
  // An explicit flag is read whether or not a marker is present. When a true marker has no flag,
  // or a null one, the flag reads false. A false or absent marker with no flag leaves the flag
  // true.
  const Case cases[] = {
      {"{}", true, true},
      {R"({"animations_set": true})", false, true},
      {R"({"keyboard_shortcuts_set": true})", true, false},
      {R"({"animations_set": true, "keyboard_shortcuts_set": true})", false, false},
      {R"({"animations_set": true, "animations": true})", true, true},
      {R"({"animations_set": false})", true, true},
      {R"({"keyboard_shortcuts": false})", true, false},
      {R"({"keyboard_shortcuts_set": true, "keyboard_shortcuts": true})", true, true},
      {R"({"animations_set": true, "animations": null})", false, true},
  };
  for (const auto& c : cases) {
    LauncherConfig got = decodeLauncherConfig(c.text).config;
    EXPECT_EQ(got.Animations, c.animations) << c.text;
    EXPECT_EQ(got.KeyboardShortcuts, c.shortcuts) << c.text;
  }
}

TEST(DecodeLauncherConfig, KeepsOnlyAValidAppearance) {
  Json valid = testing::validAppearance();
  Json badDark = valid;
  // Changing one nested value such as dark.ui_size to 21 is enough to drop the whole appearance.
  badDark["dark"]["ui_size"] = 21;
  Json badType = valid;
  badType["mode"] = 1;
  struct Case {
    const char* name;
    Json appearance;
    bool kept;
  };
  const Case cases[] = {
      {"valid", valid, true},
      {"invalid unused profile", badDark, false},
      {"wrong-typed member", badType, false},
      {"not an object", "dark", false},
      {"null", nullptr, false},
  };
  for (const auto& c : cases) {
    Json file = {{"username", "kept"}, {"appearance", c.appearance}};
    LauncherConfig got = decodeLauncherConfig(file.dump()).config;
    EXPECT_EQ(got.Appearance.has_value(), c.kept) << c.name;
    // A refused appearance must not stop the other keys from being read.
    EXPECT_EQ(got.Username, "kept") << c.name;
  }
}

TEST(DecodeLauncherConfig, ReadsSecretsOfOlderFilesSeparately) {
  LauncherConfigFile file = decodeLauncherConfig(
      R"({"token": "legacy-bearer", "spotify_access_token": "acc", "spotify_refresh_token": "ref"})");
  // The old "token" key goes to legacyToken, never into config.Token. The access and refresh
  // tokens are still read into the config even though the encoder never writes them.
  EXPECT_EQ(file.legacyToken, "legacy-bearer");
  EXPECT_EQ(file.config.Token, "");
  EXPECT_EQ(file.config.SpotifyAccessToken, "acc");
  EXPECT_EQ(file.config.SpotifyRefreshToken, "ref");
  // A non-string token gives an empty legacy token.
  EXPECT_EQ(decodeLauncherConfig(R"({"token": 12})").legacyToken, "");
}

}  // namespace
}  // namespace talvo
