// Which seasonal icon the launcher shows on a given local date.
#pragma once

#include <string>

namespace talvo {

// "default" from 1 January to 31 August, "halloween" from 1 September to the
// day before the third Monday of November, "winter" from that Monday to 31
// December. Month 1..12, day 1..31.
std::string appIconSeason(int year, int month, int day);

// The season for the current local date.
std::string currentAppIconSeason();

}  // namespace talvo
