// The seasonal icon files: the six icons embedded in the program, their
// copies in the install root's "icons" folder, and the desktop icon in the
// user's hicolor theme.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::desktop {

// The seasons in the order the icons are written.
inline constexpr const char* kAppIconSeasons[] = {"default", "halloween", "winter"};

// The embedded icon "<season>.<extension>" ("png" or "ico"). A missing one
// is a broken build: the process aborts with "bundled Talvo icon missing:
// <season>.<extension>".
std::string appIconBytes(const std::string& season, const std::string& extension);

// install root / "icons" / "<season>.<extension>".
std::filesystem::path appIconPath(const std::string& season, const std::string& extension);

// Writes `bytes` to `path` (mode 0644) unless the file already holds exactly
// these bytes, so an up-to-date icon keeps its modification time.
Status writeAppIcon(const std::filesystem::path& path, std::string_view bytes);

// Creates `dir` (0755) and writes the six icons into it with writeAppIcon;
// the first failure ends the run.
Status extractAppIcons(const std::filesystem::path& dir);

// XDG_DATA_HOME, else the home directory followed by ".local/share"; an
// error when neither is known.
Result<std::filesystem::path> dataHome();

// Puts the season's PNG as the desktop icon "talvo.png" under the data
// home's "icons/hicolor/512x512/apps", then, when "gtk-update-icon-cache" is
// on the search path, refreshes the theme's cache (its outcome is ignored).
Status updateAppIconShortcuts(const std::string& season);

}  // namespace talvo::desktop
