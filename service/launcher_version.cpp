/*
 * Parses launcher versions of the form major.minor with a two-character minor and compares them
 * numerically, major first. launcherVersionTuple feeds launcherVersionMeets, which treats an
 * unparsable side as not meeting the minimum; launcherMeetsMinimum applies that to this launcher's
 * own version.
 */
#include "service/launcher_version.h"

#include <charconv>

#include "app/config/version.h"

namespace talvo::service {
namespace {

// Digits are checked by hand first because from_chars alone would accept a leading minus sign; the
// errc check then rejects values too large for int64_t.
bool parseDecimal(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

LauncherVersion launcherVersionTuple(std::string_view text) {
  size_t dot = text.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view major = text.substr(0, dot);
  std::string_view minor = text.substr(dot + 1);
  // Example: "3.10" gives 3 and 10 and "4.02" gives 4 and 2, while "3.1", "3.100" and "3.1.0" are
  // all invalid.
  if (minor.find('.') != std::string_view::npos || minor.size() != 2) return {};
  LauncherVersion version;
  if (!parseDecimal(major, version.major) || !parseDecimal(minor, version.minor)) return {};
  version.valid = true;
  return version;
}

bool launcherVersionMeets(std::string_view current, std::string_view minimum) {
  LauncherVersion have = launcherVersionTuple(current);
  LauncherVersion need = launcherVersionTuple(minimum);
  if (!have.valid || !need.valid) return false;
  // Example: "4.02" meets "3.10" on the major alone; "3.09" misses "3.10" because 9 < 10.
  return have.major > need.major || (have.major == need.major && have.minor >= need.minor);
}

bool launcherMeetsMinimum(std::string_view minimum) { return launcherVersionMeets(kLauncherVersion, minimum); }

}  // namespace talvo::service
