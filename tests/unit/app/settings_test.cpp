/*
 * Tests how launcher settings are read from JSON maps, shown to the window, saved through
 * ConfigStore and re-encoded as shareable appearance themes. applyLauncherSettings is checked with
 * a table of input maps, each with a predicate on the resulting LauncherConfig. The save tests run
 * in a temporary home with fake credential stores and check the file on disk, the store's current
 * config and which credential calls were made. The theme test fixes the exact output layout and
 * the 16 KiB size limit.
 */
#include "app/config/settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/app/appearance_fixture.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/temp_home.h"

namespace talvo {
namespace {

namespace fs = std::filesystem;
using testing::FakeTokenStore;
using testing::readFile;
using testing::TempHome;

TEST(ApplyLauncherSettings, AppliesTypedKeysCutsAndClampsNumbers) {
  struct Case {
    Json map;
    std::function<bool(const LauncherConfig&)> check;
  };
  // Numbers are cut toward zero and clamped: the heap to 256..16384 with the minimum lowered to
  // the maximum, font_size to 10..19, volumes to 0..100. A string where a number belongs is
  // ignored (font_size "14" keeps 13), only real JSON booleans count (animations 0 and remember_me
  // "false" leave true), and token, install_uuid and username are never set from the map.
  const std::vector<Case> cases = {
      {{{"heap_max_mb", 512}}, [](const LauncherConfig& c) { return c.HeapMaxMB == 512 && c.HeapMinMB == 512; }},
      {{{"heap_min_mb", 100000}, {"heap_max_mb", 20000}},
       [](const LauncherConfig& c) { return c.HeapMinMB == 16384 && c.HeapMaxMB == 16384; }},
      // Clamped to 16384, then lowered to the effective maximum (2048 when unset).
      {{{"heap_min_mb", 100000}}, [](const LauncherConfig& c) { return c.HeapMinMB == 2048 && c.HeapMaxMB == 0; }},
      {{{"heap_min_mb", 300.9}}, [](const LauncherConfig& c) { return c.HeapMinMB == 300; }},
      {{{"heap_min_mb", 3000}, {"heap_max_mb", 1000}},
       [](const LauncherConfig& c) { return c.HeapMinMB == 1000 && c.HeapMaxMB == 1000; }},
      {{{"heap_min_mb", -1e300}}, [](const LauncherConfig& c) { return c.HeapMinMB == 256; }},
      {{{"font_size", "14"}}, [](const LauncherConfig& c) { return c.FontSize == 13; }},
      {{{"font_size", 5}}, [](const LauncherConfig& c) { return c.FontSize == 10; }},
      {{{"font_size", 19.99}}, [](const LauncherConfig& c) { return c.FontSize == 19; }},
      {{{"font_shadow", -0.5}}, [](const LauncherConfig& c) { return c.FontShadow == 0; }},
      {{{"music_volume", 101}, {"sfx_volume", -3}},
       [](const LauncherConfig& c) { return c.MusicVolume == 100 && c.SfxVolume == 0; }},
      {{{"animations", false}}, [](const LauncherConfig& c) { return !c.Animations && c.AnimationsSet; }},
      {{{"animations", 0}}, [](const LauncherConfig& c) { return c.Animations; }},
      {{{"keyboard_shortcuts", false}},
       [](const LauncherConfig& c) { return !c.KeyboardShortcuts && c.KeyboardShortcutsSet; }},
      {{{"remember_me", "false"}}, [](const LauncherConfig& c) { return c.RememberMe; }},
      {{{"remember_me", false}}, [](const LauncherConfig& c) { return !c.RememberMe; }},
      {{{"close_action", "anything"}, {"viewport_fps", "Fps 144"}, {"performance_hotkey", "F9"}},
       [](const LauncherConfig& c) {
         // Free-form strings are stored exactly as given; no value is checked against a list here.
         return c.CloseAction == "anything" && c.ViewportFPS == "Fps 144" && c.PerformanceHotkey == "F9";
       }},
      {{{"theme_color", "not a colour"}, {"font", "Cinzel"}, {"dynamic_accent", true}, {"model_tweening", true}},
       [](const LauncherConfig& c) {
         // theme_color is kept even though it is not a colour, so applying the map does not
         // validate it.
         return c.ThemeColor == "not a colour" && c.Font == "Cinzel" && c.DynamicAccent && c.ModelTweening;
       }},
      {{{"token", "x"}, {"install_uuid", "forged"}, {"username", "eve"}},
       [](const LauncherConfig& c) { return c.Token.empty() && c.InstallUUID.empty() && c.Username.empty(); }},
  };
  // Each case starts from a default LauncherConfig, so no case affects the next.
  for (const auto& c : cases) {
    LauncherConfig config;
    applyLauncherSettings(config, c.map);
    EXPECT_TRUE(c.check(config)) << c.map.dump();
  }
}

// Unset fields appear with their defaults (heap 1024/2048, font size 13, sfx 80). The token never
// appears, and the install UUID appears only as a configured flag. An explicit 0 volume and false
// shortcuts are shown as set, and "appearance" is added only once one is present.
TEST(PublicLauncherSettings, ShowsEffectiveValuesAndHidesSecrets) {
  LauncherConfig c;
  c.Token = "secret-token";
  c.InstallUUID = "some-uuid";
  c.Username = "ada";
  c.MusicVolume = 0;
  c.KeyboardShortcuts = false;
  Json view = publicLauncherSettings(c);
  const Json want = {{"username", "ada"},
                     {"remember_me", true},
                     {"install_uuid_configured", true},
                     {"heap_min_mb", 1024},
                     {"heap_max_mb", 2048},
                     {"theme_color", "#9B5CF6"},
                     {"theme_accent_color", "#D4A34A"},
                     {"font", "Inter"},
                     {"font_size", 13},
                     {"animations", true},
                     {"music_volume", 0},
                     {"sfx_volume", 80},
                     {"performance_hotkey", "F3"},
                     {"keyboard_shortcuts", false},
                     {"viewport_fps", "Fps 30"}};
  EXPECT_EQ(view, want);
  c.InstallUUID.clear();
  c.Appearance = testing::validAppearance();
  view = publicLauncherSettings(c);
  EXPECT_EQ(view["install_uuid_configured"], false);
  EXPECT_EQ(view["appearance"]["dark"]["preset"], "obsidian");
}

// Members are built in the order declared, so the temporary home and both fake stores exist before
// the ConfigStore that is built from the fakes.
struct SettingsFixture {
  TempHome home;
  FakeTokenStore tokenItem;
  FakeTokenStore spotifyItem;
  ConfigStore store{tokenItem, spotifyItem};
};

// font_size 5 is clamped to 10 in the returned view, in the store's current config and in the
// file. Without a remember_me key the credential store sees at most its initial load, and loading
// afterwards gives back the same view.
TEST(SaveSettings, WritesFileAndCurrentAndReturnsClampedView) {
  SettingsFixture f;
  f.store.loadConfig();
  auto saved = saveSettings(f.store, {{"font_size", 5}, {"keyboard_shortcuts", false}});
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(saved->FontSize, 10);
  EXPECT_FALSE(saved->KeyboardShortcuts);
  EXPECT_EQ(f.store.current().FontSize, 10);
  Json file = Json::parse(readFile(configPath()).value());
  EXPECT_EQ(file["font_size"], 10);
  EXPECT_EQ(file["keyboard_shortcuts"], false);
  EXPECT_TRUE(f.tokenItem.calls.empty() || f.tokenItem.calls == std::vector<std::string>{"load"})
      << "no remember_me key: the credential store is left alone";
  EXPECT_EQ(loadSettings(f.store), *saved);
}

// A rejected appearance (ui_size 21) aborts the whole save: font_size 15 is not applied and no
// file is written. Then a directory at the config path makes the write fail, and neither font_size
// nor remember_me changes in memory.
TEST(SaveSettings, InvalidAppearanceOrFailedWriteChangesNothing) {
  Json badAppearance = testing::validAppearance();
  badAppearance["dark"]["ui_size"] = 21;
  {
    SettingsFixture f;
    f.store.loadConfig();
    auto saved = saveSettings(f.store, {{"font_size", 15}, {"appearance", badAppearance}});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.message(), "invalid launcher appearance settings");
    EXPECT_EQ(f.store.current().FontSize, 13);
    EXPECT_FALSE(fs::exists(configPath()));
  }
  {
    SettingsFixture f;
    f.store.loadConfig();
    fs::create_directories(configPath());
    auto saved = saveSettings(f.store, {{"font_size", 15}, {"remember_me", false}});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.message().rfind("write launcher configuration: ", 0), 0u) << saved.message();
    EXPECT_EQ(f.store.current().FontSize, 13);
    EXPECT_TRUE(f.store.current().RememberMe);
    EXPECT_EQ(f.tokenItem.calls, std::vector<std::string>{"load"}) << "no credential change after a failed write";
  }
}

// Turning remember_me off deletes the stored 40-character token at once; turning it back on writes
// the same token again, the one loaded at start.
TEST(SaveSettings, RememberMeUpdatesCredentialAtOnce) {
  const std::string token(40, 't');
  SettingsFixture f;
  f.tokenItem.stored = token;
  f.store.loadConfig();
  ASSERT_TRUE(saveSettings(f.store, {{"remember_me", false}}).ok());
  EXPECT_FALSE(f.tokenItem.stored.has_value());
  ASSERT_TRUE(saveSettings(f.store, {{"remember_me", true}}).ok());
  EXPECT_EQ(f.tokenItem.stored, token);
}

// Muting is a choice: after a restart the volumes must still be 0, not the
// defaults, or the game would start with sound.
TEST(SaveSettings, MutedVolumesSurviveARestart) {
  // A second ConfigStore with fresh fakes reads the same file, as a launcher started again would.
  SettingsFixture f;
  f.store.loadConfig();
  ASSERT_TRUE(saveSettings(f.store, {{"music_volume", 0}, {"sfx_volume", 0}}).ok());

  FakeTokenStore tokenItem, spotifyItem;
  ConfigStore restarted(tokenItem, spotifyItem);
  LauncherConfig again = restarted.loadConfig();
  EXPECT_EQ(again.MusicVolume, 0);
  EXPECT_EQ(again.SfxVolume, 0);
  Json view = publicLauncherSettings(again);
  EXPECT_EQ(view["music_volume"], 0);
  EXPECT_EQ(view["sfx_volume"], 0);
}

// A null appearance removes the key both from the returned settings and from the file.
TEST(SaveSettings, AppearanceIsSetAndNullRemovesIt) {
  SettingsFixture f;
  f.store.loadConfig();
  Json appearance = testing::validAppearance();
  auto saved = saveSettings(f.store, {{"appearance", appearance}});
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(saved->Appearance, testing::validAppearance());
  EXPECT_TRUE(Json::parse(readFile(configPath()).value()).contains("appearance"));

  saved = saveSettings(f.store, {{"appearance", nullptr}});
  ASSERT_TRUE(saved.ok());
  EXPECT_FALSE(Json(*saved).contains("appearance"));
  EXPECT_FALSE(Json::parse(readFile(configPath()).value()).contains("appearance"));
}

// Only "version" and "appearance" are kept, in that order and printed with an indent of 2; any
// other key, such as "comment", is dropped.
TEST(EncodeAppearanceTheme, ReencodesValidThemesAndRefusesOthers) {
  OrderedJson theme = OrderedJson::object();
  theme["appearance"] = testing::validAppearance();
  theme["version"] = 1;
  theme["comment"] = "dropped";
  auto encoded = encodeAppearanceTheme(theme.dump());
  ASSERT_TRUE(encoded.ok()) << encoded.message();
  OrderedJson want = OrderedJson::object();
  want["version"] = 1;
  want["appearance"] = testing::validAppearance();
  EXPECT_EQ(*encoded, want.dump(2));

  Json bad = Json::parse(theme.dump());
  struct Case {
    std::string text;
    const char* error;
  };
  Json version2 = bad, noVersion = bad, badDark = bad;
  version2["version"] = 2;
  noVersion.erase("version");
  badDark["appearance"]["dark"]["ui_size"] = 21;
  // 16385 bytes, one past the limit, gives the size error instead of a parse error.
  std::string padded = theme.dump();
  padded.append(16385 - padded.size(), ' ');
  const Case cases[] = {
      {padded, "appearance theme exceeds 16 KiB"},          {version2.dump(), "invalid Talvo appearance theme"},
      {noVersion.dump(), "invalid Talvo appearance theme"}, {badDark.dump(), "invalid Talvo appearance theme"},
      {"not json", "invalid Talvo appearance theme"},       {R"({"version": 1})", "invalid Talvo appearance theme"},
  };
  for (const auto& c : cases) {
    auto result = encodeAppearanceTheme(c.text);
    ASSERT_FALSE(result.ok()) << c.text.substr(0, 80);
    EXPECT_EQ(result.message(), c.error);
  }
  // Exactly 16384 bytes is accepted; the trailing spaces still parse as the same JSON.
  std::string exact = theme.dump();
  exact.append(16384 - exact.size(), ' ');
  EXPECT_TRUE(encodeAppearanceTheme(exact).ok()) << "16384 bytes are allowed";
}

}  // namespace
}  // namespace talvo
