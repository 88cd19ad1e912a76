// A valid appearance to start test cases from.
#pragma once

#include "app/config/appearance.h"

namespace talvo::testing {

// Every field holds a value the validity tests accept. Accent is mixed-case hex, and Secondary is
// empty, which also counts as valid.
inline AppearanceProfile validProfile() {
  AppearanceProfile p;
  p.Preset = "ember";
  p.Accent = "#A1b2C3";
  p.Secondary = "";
  p.Background = "#000000";
  p.Foreground = "#ffffff";
  p.UIFont = "Inter";
  p.UISize = 14;
  p.UIStyle = "regular";
  p.ContentFont = "inherit";
  p.ContentSize = 16;
  p.ContentStyle = "italic";
  p.CodeFont = "JetBrains Mono";
  p.CodeSize = 12;
  p.CodeStyle = "bold";
  p.Contrast = 50;
  p.Shadow = 0;
  p.DynamicAccent = true;
  return p;
}

// Light and Dark differ from Profile only in Preset, giving three valid but distinct profiles.
inline LauncherAppearance validAppearance() {
  LauncherAppearance a;
  a.Mode = "dark";
  a.Separate = false;
  a.Profile = validProfile();
  a.Light = validProfile();
  a.Light.Preset = "tide";
  a.Dark = validProfile();
  a.Dark.Preset = "obsidian";
  a.Motion = "system";
  a.TranslucentSidebar = true;
  a.DiffMarkers = "symbols";
  return a;
}

}  // namespace talvo::testing
