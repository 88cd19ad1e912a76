// Launcher versions ("3.10", "4.02") and the comparison that decides whether
// this launcher is new enough for a release. Pure.
#pragma once

#include <cstdint>
#include <string_view>

namespace talvo::service {

struct LauncherVersion {
  int64_t major = 0;
  int64_t minor = 0;
  bool valid = false;
};

// Valid only for major "." minor where the minor has exactly two characters
// and both are non-negative decimal integers (digits only).
LauncherVersion launcherVersionTuple(std::string_view text);

// True when `current` is valid, `minimum` is valid, and current >= minimum
// (major first, then minor).
bool launcherVersionMeets(std::string_view current, std::string_view minimum);
// The same for this launcher's own version.
bool launcherMeetsMinimum(std::string_view minimum);

}  // namespace talvo::service
