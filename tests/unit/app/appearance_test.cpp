/*
 * Tests appearance validation and JSON decoding. It covers the accepted colour forms,
 * AppearanceProfile::valid over each set and range edge, LauncherAppearance::valid over its
 * enumerations and all three profiles, and decodeLauncherAppearance's round trip, refusals and
 * defaults. Each table test starts from the fixture's valid values and applies one change, so a
 * failing case names the single field at fault.
 */
#include "app/config/appearance.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/unit/app/appearance_fixture.h"

namespace talvo {
namespace {

using testing::validAppearance;
using testing::validProfile;

TEST(AppearanceColor, AcceptsEmptyOrHashAndSixHexDigits) {
  struct Case {
    const char* colour;
    bool ok;
  };
  // Only an empty value or '#' followed by exactly six hex digits, in any case, is accepted. The
  // three-digit short form, seven digits, a missing hash and names are all refused.
  const Case cases[] = {
      {"", true},         {"#9b5cf6", true},  {"#9B5CF6", true}, {"#aBcDeF", true},
      {"9B5CF6", false},  {"#FFF", false},    {"#9B5CF", false}, {"#9B5CF60", false},
      {"#GGGGGG", false}, {"# 9B5CF", false}, {"#", false},      {"red", false},
  };
  for (const auto& c : cases) EXPECT_EQ(appearanceColor(c.colour), c.ok) << '"' << c.colour << '"';
}

TEST(AppearanceProfileValid, ChecksEverySetAndBothEndsOfEveryRange) {
  struct Case {
    const char* name;
    std::function<void(AppearanceProfile&)> change;
    bool ok;
  };
  // The set checks are case-sensitive. The UI font may hold a blank but may not be "inherit". The
  // content font may be a UI font but not a code font. The tested edges are UI size 10 to 20,
  // content size up to 24, code size from 9 with 23 refused, contrast up to 100 and shadow from 0.
  const std::vector<Case> cases = {
      {"baseline", [](AppearanceProfile&) {}, true},
      {"preset wrong case", [](AppearanceProfile& p) { p.Preset = "Talvo"; }, false},
      {"preset empty", [](AppearanceProfile& p) { p.Preset = ""; }, false},
      {"accent bad", [](AppearanceProfile& p) { p.Accent = "#12345"; }, false},
      {"secondary bad", [](AppearanceProfile& p) { p.Secondary = "123456"; }, false},
      {"background bad", [](AppearanceProfile& p) { p.Background = "#12345g"; }, false},
      {"foreground bad", [](AppearanceProfile& p) { p.Foreground = "#fff"; }, false},
      {"ui font with blank", [](AppearanceProfile& p) { p.UIFont = "Instrument Serif"; }, true},
      {"ui font inherit", [](AppearanceProfile& p) { p.UIFont = "inherit"; }, false},
      {"ui font lower case", [](AppearanceProfile& p) { p.UIFont = "inter"; }, false},
      {"content font ui font", [](AppearanceProfile& p) { p.ContentFont = "Cinzel"; }, true},
      {"content font code font", [](AppearanceProfile& p) { p.ContentFont = "Consolas"; }, false},
      {"code font", [](AppearanceProfile& p) { p.CodeFont = "Inter"; }, false},
      {"ui style", [](AppearanceProfile& p) { p.UIStyle = "light"; }, false},
      {"content style", [](AppearanceProfile& p) { p.ContentStyle = "Bold"; }, false},
      {"code style", [](AppearanceProfile& p) { p.CodeStyle = ""; }, false},
      {"ui size 10", [](AppearanceProfile& p) { p.UISize = 10; }, true},
      {"ui size 20", [](AppearanceProfile& p) { p.UISize = 20; }, true},
      {"ui size 9", [](AppearanceProfile& p) { p.UISize = 9; }, false},
      {"ui size 21", [](AppearanceProfile& p) { p.UISize = 21; }, false},
      {"content size 24", [](AppearanceProfile& p) { p.ContentSize = 24; }, true},
      {"content size 25", [](AppearanceProfile& p) { p.ContentSize = 25; }, false},
      {"code size 9", [](AppearanceProfile& p) { p.CodeSize = 9; }, true},
      {"code size 8", [](AppearanceProfile& p) { p.CodeSize = 8; }, false},
      {"code size 23", [](AppearanceProfile& p) { p.CodeSize = 23; }, false},
      {"contrast 100", [](AppearanceProfile& p) { p.Contrast = 100; }, true},
      {"contrast 101", [](AppearanceProfile& p) { p.Contrast = 101; }, false},
      {"shadow -1", [](AppearanceProfile& p) { p.Shadow = -1; }, false},
  };
  for (const auto& c : cases) {
    // A fresh valid copy per case, so one case's change never leaks into the next.
    AppearanceProfile p = validProfile();
    c.change(p);
    EXPECT_EQ(p.valid(), c.ok) << c.name;
  }
}

TEST(LauncherAppearanceValid, ChecksEnumerationsAndAllThreeProfiles) {
  struct Case {
    const char* name;
    std::function<void(LauncherAppearance&)> change;
    bool ok;
  };
  // Light and Dark are checked even while Separate is false, and Profile is still checked while
  // Separate is true.
  const std::vector<Case> cases = {
      {"baseline", [](LauncherAppearance&) {}, true},
      {"mode", [](LauncherAppearance& a) { a.Mode = "Dark"; }, false},
      {"motion", [](LauncherAppearance& a) { a.Motion = "reduced"; }, false},
      {"diff markers", [](LauncherAppearance& a) { a.DiffMarkers = "colour"; }, false},
      {"unused dark profile", [](LauncherAppearance& a) { a.Dark.UISize = 21; }, false},
      {"unused light profile", [](LauncherAppearance& a) { a.Light.Preset = ""; }, false},
      {"profile unused when separate",
       [](LauncherAppearance& a) {
         a.Separate = true;
         a.Profile.CodeSize = 0;
       },
       false},
  };
  for (const auto& c : cases) {
    LauncherAppearance a = validAppearance();
    c.change(a);
    EXPECT_EQ(a.valid(), c.ok) << c.name;
  }
}

TEST(DecodeLauncherAppearance, RoundTripsItsOwnEncodingWithKeysInOrder) {
  LauncherAppearance a = validAppearance();
  // The conversion writes keys in a fixed order. Keys that validAppearance leaves unset, such as
  // full_width, still appear with their defaults.
  OrderedJson encoded = a;
  std::vector<std::string> keys;
  for (const auto& item : encoded.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"mode", "separate", "profile", "light", "dark", "motion", "translucent_sidebar",
                                      "full_width", "smart_punctuation", "diff_markers", "pointer_cursors"}));
  // 17 is one key per profile field, the same fields validProfile sets.
  EXPECT_EQ(encoded["profile"].size(), 17u);
  auto decoded = decodeLauncherAppearance(encoded.dump());
  ASSERT_TRUE(decoded.ok()) << decoded.message();
  EXPECT_EQ(*decoded, a);
}

TEST(DecodeLauncherAppearance, RefusesWhatIsNotAValidAppearance) {
  // Each case changes one thing in this valid encoding, so only that change can cause the refusal.
  Json base = validAppearance();
  struct Case {
    const char* name;
    std::function<std::string()> text;
  };
  // Types are strict: "14" as text and the fraction 14.5 are refused for a size, and "yes" for a
  // boolean. Every failure gives the same message.
  const std::vector<Case> cases = {
      {"not JSON", [] { return std::string("{mode"); }},
      {"array", [] { return std::string("[]"); }},
      {"empty object", [] { return std::string("{}"); }},
      {"dark ui size 21",
       [&] {
         Json j = base;
         j["dark"]["ui_size"] = 21;
         return j.dump();
       }},
      {"ui size as text",
       [&] {
         Json j = base;
         j["profile"]["ui_size"] = "14";
         return j.dump();
       }},
      {"ui size fraction",
       [&] {
         Json j = base;
         j["profile"]["ui_size"] = 14.5;
         return j.dump();
       }},
      {"separate as text",
       [&] {
         Json j = base;
         j["separate"] = "yes";
         return j.dump();
       }},
      {"profile not an object",
       [&] {
         Json j = base;
         j["light"] = 3;
         return j.dump();
       }},
      {"profile missing",
       [&] {
         Json j = base;
         j.erase("dark");
         return j.dump();
       }},
  };
  for (const auto& c : cases) {
    auto decoded = decodeLauncherAppearance(c.text());
    ASSERT_FALSE(decoded.ok()) << c.name;
    EXPECT_EQ(decoded.message(), "invalid launcher appearance settings") << c.name;
  }
}

TEST(DecodeLauncherAppearance, MissingColoursAreEmptyAndUnknownKeysIgnored) {
  Json j = validAppearance();
  // Removing accent from all three profiles gives empty colours, which are valid. A missing
  // pointer_cursors decodes as false, and the "extra" array is ignored.
  for (const char* profile : {"profile", "light", "dark"}) j[profile].erase("accent");
  j["extra"] = {1, 2};
  j.erase("pointer_cursors");
  auto decoded = decodeLauncherAppearance(j.dump());
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->Profile.Accent, "");
  EXPECT_FALSE(decoded->PointerCursors);
}

}  // namespace
}  // namespace talvo
