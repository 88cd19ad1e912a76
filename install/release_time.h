// The release time stamp of a manifest. Pure.
#pragma once

#include <string>

namespace talvo::install {

// True for an RFC 3339 date-time "YYYY-MM-DDTHH:MM:SS" with an optional
// fraction of a second (one or more digits) and the zone "Z" or "+HH:MM" /
// "-HH:MM": month 1-12, a day that exists in that month, hour 0-23, minute and
// second 0-59, zone hour 0-23 and minute 0-59.
bool isRFC3339DateTime(const std::string& text);

}  // namespace talvo::install
