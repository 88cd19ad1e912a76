/*
 * Decodes, checks and encodes the launcher's appearance. JSON is read field by field into a
 * LauncherAppearance and its three AppearanceProfile slots. valid() then compares every field
 * against fixed allowed lists and inclusive ranges, and to_json writes each key back.
 * decodeLauncherAppearance chains parsing, decoding and checking, so any failing step gives one
 * error. The encoders are templates defined here, so both JSON flavours are instantiated
 * explicitly at the end.
 */
#include "app/config/appearance.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "app/config/json_fields.h"

namespace talvo {
namespace {

// Allowed values are compared exactly by std::find: "Inter" is accepted, "inter" is not.
constexpr std::array<std::string_view, 4> kPresets = {"talvo", "obsidian", "ember", "tide"};
// ContentFont is checked against this same list, with "inherit" as its only extra value.
constexpr std::array<std::string_view, 6> kUIFonts = {"system-ui",        "Inter",         "Segoe UI", "Cinzel",
                                                      "Instrument Serif", "JetBrains Mono"};
constexpr std::array<std::string_view, 3> kCodeFonts = {"monospace", "Consolas", "JetBrains Mono"};
constexpr std::array<std::string_view, 4> kStyles = {"regular", "medium", "bold", "italic"};
constexpr std::array<std::string_view, 3> kModes = {"system", "light", "dark"};
constexpr std::array<std::string_view, 3> kMotions = {"system", "on", "off"};
constexpr std::array<std::string_view, 2> kDiffMarkers = {"color", "symbols"};

// A linear search; N is deduced from the array, so one template serves every list.
template <size_t N>
bool oneOf(const std::string& value, const std::array<std::string_view, N>& allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Both ends are inclusive: UISize 10 and 20 pass, 21 fails.
bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// A null value gives a default profile. That profile later fails valid(), because an empty Preset
// is in no list and 0 is below the minimum of each size.
std::optional<AppearanceProfile> profileFromJson(const Json& value) {
  if (value.is_null()) return AppearanceProfile{};
  if (!value.is_object()) return std::nullopt;
  AppearanceProfile p;
  // All reads must succeed. The && chain stops at the first failing key and the whole profile is
  // rejected.
  bool ok = readString(value, "preset", p.Preset) && readString(value, "accent", p.Accent) &&
            readString(value, "secondary", p.Secondary) && readString(value, "background", p.Background) &&
            readString(value, "foreground", p.Foreground) && readString(value, "ui_font", p.UIFont) &&
            readInt(value, "ui_size", p.UISize) && readString(value, "ui_style", p.UIStyle) &&
            readString(value, "content_font", p.ContentFont) && readInt(value, "content_size", p.ContentSize) &&
            readString(value, "content_style", p.ContentStyle) && readString(value, "code_font", p.CodeFont) &&
            readInt(value, "code_size", p.CodeSize) && readString(value, "code_style", p.CodeStyle) &&
            readInt(value, "contrast", p.Contrast) && readInt(value, "shadow", p.Shadow) &&
            readBool(value, "dynamic_accent", p.DynamicAccent);
  if (!ok) return std::nullopt;
  return p;
}

}  // namespace

// "#1a2B3c" passes. "#abc" fails on length and "#12345g" fails on 'g'. Each char is cast to
// unsigned char first, because std::isxdigit is undefined for negative values.
bool appearanceColor(std::string_view colour) {
  if (colour.empty()) return true;
  if (colour.size() != 7 || colour[0] != '#') return false;
  return std::all_of(colour.begin() + 1, colour.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool AppearanceProfile::valid() const {
  bool fonts = oneOf(UIFont, kUIFonts) && (ContentFont == "inherit" || oneOf(ContentFont, kUIFonts)) &&
               oneOf(CodeFont, kCodeFonts);
  bool styles = oneOf(UIStyle, kStyles) && oneOf(ContentStyle, kStyles) && oneOf(CodeStyle, kStyles);
  bool sizes = inRange(UISize, 10, 20) && inRange(ContentSize, 10, 24) && inRange(CodeSize, 9, 22) &&
               inRange(Contrast, 0, 100) && inRange(Shadow, 0, 100);
  bool colours = appearanceColor(Accent) && appearanceColor(Secondary) && appearanceColor(Background) &&
                 appearanceColor(Foreground);
  return oneOf(Preset, kPresets) && fonts && styles && sizes && colours;
}

bool LauncherAppearance::valid() const {
  return oneOf(Mode, kModes) && oneOf(Motion, kMotions) && oneOf(DiffMarkers, kDiffMarkers) && Profile.valid() &&
         Light.valid() && Dark.valid();
}

// The top-level fields are read first, then the three optional profile keys. A missing "light" key
// leaves Light at its defaults, and valid() then rejects it. So a full decode through
// decodeLauncherAppearance in practice needs all three keys.
std::optional<LauncherAppearance> appearanceFromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  LauncherAppearance a;
  bool ok = readString(value, "mode", a.Mode) && readBool(value, "separate", a.Separate) &&
            readString(value, "motion", a.Motion) && readBool(value, "translucent_sidebar", a.TranslucentSidebar) &&
            readBool(value, "full_width", a.FullWidth) && readBool(value, "smart_punctuation", a.SmartPunctuation) &&
            readString(value, "diff_markers", a.DiffMarkers) && readBool(value, "pointer_cursors", a.PointerCursors);
  if (!ok) return std::nullopt;
  struct Slot {
    const char* key;
    AppearanceProfile* profile;
  };
  // Each slot pairs a JSON key with the profile it fills, so one loop handles all three.
  for (Slot slot : {Slot{"profile", &a.Profile}, Slot{"light", &a.Light}, Slot{"dark", &a.Dark}}) {
    auto it = value.find(slot.key);
    if (it == value.end()) continue;
    auto profile = profileFromJson(*it);
    // A profile value that is present but neither null nor a fitting object fails the whole
    // appearance.
    if (!profile) return std::nullopt;
    *slot.profile = *profile;
  }
  return a;
}

// A decoding failure and a failed valid() give the same message, with no detail of which field was
// wrong.
Result<LauncherAppearance> decodeLauncherAppearance(std::string_view bytes) {
  auto appearance = appearanceFromJson(parseJsonQuietly(bytes));
  if (!appearance || !appearance->valid()) return Error("invalid launcher appearance settings");
  return *appearance;
}

template <class J>
void to_json(J& json, const AppearanceProfile& p) {
  // The target is reset to an empty object first, so the result is an object whatever J held
  // before. Keys follow field order, which the ordered flavour keeps when writing.
  json = J::object();
  json["preset"] = p.Preset;
  json["accent"] = p.Accent;
  json["secondary"] = p.Secondary;
  json["background"] = p.Background;
  json["foreground"] = p.Foreground;
  json["ui_font"] = p.UIFont;
  json["ui_size"] = p.UISize;
  json["ui_style"] = p.UIStyle;
  json["content_font"] = p.ContentFont;
  json["content_size"] = p.ContentSize;
  json["content_style"] = p.ContentStyle;
  json["code_font"] = p.CodeFont;
  json["code_size"] = p.CodeSize;
  json["code_style"] = p.CodeStyle;
  json["contrast"] = p.Contrast;
  json["shadow"] = p.Shadow;
  json["dynamic_accent"] = p.DynamicAccent;
}

template <class J>
void to_json(J& json, const LauncherAppearance& a) {
  json = J::object();
  json["mode"] = a.Mode;
  json["separate"] = a.Separate;
  // The nested profiles are encoded by the AppearanceProfile overload above.
  json["profile"] = a.Profile;
  json["light"] = a.Light;
  json["dark"] = a.Dark;
  json["motion"] = a.Motion;
  json["translucent_sidebar"] = a.TranslucentSidebar;
  json["full_width"] = a.FullWidth;
  json["smart_punctuation"] = a.SmartPunctuation;
  json["diff_markers"] = a.DiffMarkers;
  json["pointer_cursors"] = a.PointerCursors;
}

// The template bodies live only in this file, so these instantiations are what other files link
// against for Json and OrderedJson.
template void to_json<Json>(Json&, const AppearanceProfile&);
template void to_json<OrderedJson>(OrderedJson&, const AppearanceProfile&);
template void to_json<Json>(Json&, const LauncherAppearance&);
template void to_json<OrderedJson>(OrderedJson&, const LauncherAppearance&);

}  // namespace talvo
