/*
 * Tests how launcher settings become JVM system-property options and how the whole java command
 * line is put together. launcherSettingsAsJVMArgs is checked on defaults, on an all-zero config
 * and on one changed field at a time. javaCommandLine is checked for its fixed order: the
 * executable, two heap options, the optional bridge pair, the settings, then "-jar" and the
 * archive. Each test builds its own LauncherConfig, so no state is shared between tests.
 */
#include "session/java_command.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace talvo::session {
namespace {

using Args = std::vector<std::string>;

// A default config yields all 14 options, and the vector pins their order, so any reordering of
// the options breaks this test.
TEST(LauncherSettingsAsJVMArgs, DefaultsGiveEveryOptionInTableOrder) {
  EXPECT_EQ(
      launcherSettingsAsJVMArgs(LauncherConfig{}),
      (Args{"-Dtalvo.musicVolume=35", "-Dtalvo.sfxVolume=80", "-Dtalvo.uiFont=Inter", "-Dtalvo.fontSize=13",
            "-Dtalvo.fontShadow=0", "-Dtalvo.animations=true", "-Dtalvo.perfHotkey=F3", "-Dtalvo.devOverlay=false",
            "-Dtalvo.keyboardShortcuts=true", "-Dtalvo.viewportFPS=Fps 30", "-Dtalvo.modelTweening=false",
            "-Dtalvo.themeColor=#9B5CF6", "-Dtalvo.themeAccentColor=#D4A34A", "-Dtalvo.dynamicAccent=false"}));
}

TEST(LauncherSettingsAsJVMArgs, ZeroValuesKeepOnlyTheInRangeNumbersAndTheAlwaysPresentFlags) {
  LauncherConfig zero;
  // All numbers are zero and all text is empty, so only options whose rules accept those values
  // remain. Both volumes and the shadow accept 0, font size 0 is below its range, and empty text
  // options drop out.
  zero.MusicVolume = zero.SfxVolume = zero.FontSize = zero.FontShadow = 0;
  zero.Font = zero.PerformanceHotkey = zero.ViewportFPS = zero.ThemeColor = zero.ThemeAccentColor = "";
  // With both Set flags false, the animations and keyboardShortcuts options vanish. devOverlay,
  // modelTweening and dynamicAccent are still written when false.
  zero.Animations = zero.AnimationsSet = zero.KeyboardShortcuts = zero.KeyboardShortcutsSet = false;
  zero.DevOverlayDetails = zero.ModelTweening = zero.DynamicAccent = false;
  EXPECT_EQ(launcherSettingsAsJVMArgs(zero),
            (Args{"-Dtalvo.musicVolume=0", "-Dtalvo.sfxVolume=0", "-Dtalvo.fontShadow=0", "-Dtalvo.devOverlay=false",
                  "-Dtalvo.modelTweening=false", "-Dtalvo.dynamicAccent=false"}));
}

// Each case starts from defaults and changes one field, then checks whether that field's option,
// with that exact value, is present.
TEST(LauncherSettingsAsJVMArgs, EachRangeAndFlagRuleDecidesItsOwnOption) {
  struct Case {
    const char* what;
    void (*change)(LauncherConfig&);
    std::string option;  // the option as it appears
    bool present;
  };
  const Case cases[] = {
      {"music 100", [](LauncherConfig& c) { c.MusicVolume = 100; }, "-Dtalvo.musicVolume=100", true},
      {"music 101", [](LauncherConfig& c) { c.MusicVolume = 101; }, "-Dtalvo.musicVolume=101", false},
      {"music -1", [](LauncherConfig& c) { c.MusicVolume = -1; }, "-Dtalvo.musicVolume=-1", false},
      {"sfx 101", [](LauncherConfig& c) { c.SfxVolume = 101; }, "-Dtalvo.sfxVolume=101", false},
      {"font size 10", [](LauncherConfig& c) { c.FontSize = 10; }, "-Dtalvo.fontSize=10", true},
      {"font size 20", [](LauncherConfig& c) { c.FontSize = 20; }, "-Dtalvo.fontSize=20", true},
      {"font size 9", [](LauncherConfig& c) { c.FontSize = 9; }, "-Dtalvo.fontSize=9", false},
      {"font size 21", [](LauncherConfig& c) { c.FontSize = 21; }, "-Dtalvo.fontSize=21", false},
      {"shadow 3", [](LauncherConfig& c) { c.FontShadow = 3; }, "-Dtalvo.fontShadow=3", true},
      {"shadow -1", [](LauncherConfig& c) { c.FontShadow = -1; }, "-Dtalvo.fontShadow=-1", false},
      {"animations off, set", [](LauncherConfig& c) { c.Animations = false; }, "-Dtalvo.animations=false", true},
      {"animations not set", [](LauncherConfig& c) { c.AnimationsSet = false; }, "-Dtalvo.animations=true", false},
      {"shortcuts not set", [](LauncherConfig& c) { c.KeyboardShortcutsSet = false; }, "-Dtalvo.keyboardShortcuts=true",
       false},
      {"overlay on", [](LauncherConfig& c) { c.DevOverlayDetails = true; }, "-Dtalvo.devOverlay=true", true},
      {"tweening on", [](LauncherConfig& c) { c.ModelTweening = true; }, "-Dtalvo.modelTweening=true", true},
      {"dynamic accent on", [](LauncherConfig& c) { c.DynamicAccent = true; }, "-Dtalvo.dynamicAccent=true", true},
      {"text as stored", [](LauncherConfig& c) { c.Font = "Fira Sans; $(id)"; }, "-Dtalvo.uiFont=Fira Sans; $(id)",
       true},
  };
  for (const Case& c : cases) {
    LauncherConfig config;
    c.change(config);
    Args args = launcherSettingsAsJVMArgs(config);
    EXPECT_EQ(std::find(args.begin(), args.end(), c.option) != args.end(), c.present) << c.what;
    // Defaults give 14 options. A present case only replaces a value, so the count stays 14. An
    // absent case drops that one option, so "music 101" leaves 13.
    EXPECT_EQ(args.size(), c.present ? 14u : 13u) << c.what << ": no other option changes";
  }
}

// The expected line is rebuilt from launcherSettingsAsJVMArgs itself, so this test checks only
// where the settings go, not their content.
TEST(JavaCommandLine, HeapDefaultsBridgeOptionsSettingsThenTheArchive) {
  LauncherConfig config;
  Args argv = javaCommandLine("/h/Talvo/jre/bin/java", "/h/Talvo/Talvo.jar", config, BridgeCredentials{40123, "ab12"});
  // With the default config the heap options come out as 1024 MB minimum and 2048 MB maximum. The
  // token comes before the port.
  Args expected{"/h/Talvo/jre/bin/java", "-Xms1024m", "-Xmx2048m", "-Dtalvo.ipcToken=ab12", "-Dtalvo.ipcPort=40123"};
  for (const auto& option : launcherSettingsAsJVMArgs(config)) expected.push_back(option);
  expected.push_back("-jar");
  expected.push_back("/h/Talvo/Talvo.jar");
  EXPECT_EQ(argv, expected);
}

TEST(JavaCommandLine, HeapSizesAsConfiguredWithoutComparingThem) {
  LauncherConfig config;
  // A minimum above the maximum is passed through unchanged, with no swapping or clamping.
  config.HeapMinMB = 4096;
  config.HeapMaxMB = 512;
  Args argv = javaCommandLine("java", "Talvo.jar", config, std::nullopt);
  EXPECT_EQ(argv[1], "-Xms4096m");
  EXPECT_EQ(argv[2], "-Xmx512m");
  // Non-positive sizes fall back to the defaults: -5 gives 1024 and 0 gives 2048.
  config.HeapMinMB = -5;
  config.HeapMaxMB = 0;
  argv = javaCommandLine("java", "Talvo.jar", config, std::nullopt);
  EXPECT_EQ(argv[1], "-Xms1024m");
  EXPECT_EQ(argv[2], "-Xmx2048m");
}

TEST(JavaCommandLine, NoBridgeOptionsWithoutABridgeOrWithPortZero) {
  // Both a missing bridge and port 0 leave out every -Dtalvo.ipc option, so argv[3] is the first
  // setting, right after the two heap options.
  for (const auto& bridge : {std::optional<BridgeCredentials>(), std::optional(BridgeCredentials{0, "ab12"})}) {
    Args argv = javaCommandLine("java", "Talvo.jar", LauncherConfig{}, bridge);
    for (const auto& arg : argv) EXPECT_EQ(arg.rfind("-Dtalvo.ipc", 0), std::string::npos) << arg;
    EXPECT_EQ(argv[3], "-Dtalvo.musicVolume=35");
  }
}

TEST(JavaCommandLine, ASecondGameGetsTheBridgeWithAnEmptyTokenWhenNoneIsLeft) {
  // A nonzero port with an empty token still yields both bridge options, with the token written as
  // an empty value.
  Args argv = javaCommandLine("java", "Talvo.jar", LauncherConfig{}, BridgeCredentials{5000, ""});
  EXPECT_EQ(argv[3], "-Dtalvo.ipcToken=");
  EXPECT_EQ(argv[4], "-Dtalvo.ipcPort=5000");
}

}  // namespace
}  // namespace talvo::session
