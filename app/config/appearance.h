// The launcher's own appearance: colour scheme, fonts, sizes and motion of
// the page. Pure records and checks; no I/O, no locks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace talvo {

// One set of colours and fonts.
struct AppearanceProfile {
  std::string Preset;  // "talvo", "obsidian", "ember", "tide"
  std::string Accent;  // colours: empty (the preset's) or "#RRGGBB"
  std::string Secondary;
  std::string Background;
  std::string Foreground;
  std::string UIFont;       // "system-ui", "Inter", "Segoe UI", "Cinzel", "Instrument Serif", "JetBrains Mono"
  int UISize = 0;           // 10..20
  std::string UIStyle;      // "regular", "medium", "bold", "italic"
  std::string ContentFont;  // "inherit" or a UI font
  int ContentSize = 0;      // 10..24
  std::string ContentStyle;
  std::string CodeFont;  // "monospace", "Consolas", "JetBrains Mono"
  int CodeSize = 0;      // 9..22
  std::string CodeStyle;
  int Contrast = 0;  // 0..100
  int Shadow = 0;    // 0..100
  bool DynamicAccent = false;

  // Every field is in its allowed set or range; names compare exactly.
  bool valid() const;
  bool operator==(const AppearanceProfile&) const = default;
};

struct LauncherAppearance {
  std::string Mode;       // "system", "light", "dark"
  bool Separate = false;  // false: Profile serves both schemes; true: Light and Dark
  AppearanceProfile Profile;
  AppearanceProfile Light;
  AppearanceProfile Dark;
  std::string Motion;  // "system", "on", "off"
  bool TranslucentSidebar = false;
  bool FullWidth = false;
  bool SmartPunctuation = false;
  std::string DiffMarkers;  // "color", "symbols"
  bool PointerCursors = false;

  // The enumerations are allowed values and all three profiles are valid,
  // the unused ones included, so a later switch of Separate can't surface a
  // broken profile.
  bool valid() const;
  bool operator==(const LauncherAppearance&) const = default;
};

// Empty, or "#" and exactly six hexadecimal digits of either case.
bool appearanceColor(std::string_view colour);

// Decodes a JSON object into an appearance: missing keys get empty values,
// unknown keys are ignored, a key of the wrong type fails. Nothing when the
// value isn't such an object. Does not check validity.
std::optional<LauncherAppearance> appearanceFromJson(const Json& value);

// Decodes and checks JSON text; fails with "invalid launcher appearance
// settings".
Result<LauncherAppearance> decodeLauncherAppearance(std::string_view bytes);

// Encoding with every key, in field order. Declared for both JSON flavours:
// the ordered one writes files, the plain one answers the page.
template <class J>
void to_json(J& json, const AppearanceProfile& profile);
template <class J>
void to_json(J& json, const LauncherAppearance& appearance);

}  // namespace talvo
