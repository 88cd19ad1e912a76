/*
 * Formats time points as RFC 3339 text. The local form gets its offset from tm_gmtoff after
 * localtime_r. The UTC form uses gmtime_r and appends the remainder below the second.
 */
#include "base/time_format.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace talvo {

std::string rfc3339Local(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  long offset = local.tm_gmtoff;
  // A zero offset is written as Z, not +00:00.
  if (offset == 0) return std::string(stamp) + "Z";
  char zone[24];
  // Example: an offset of -16200 s gives 270 minutes, printed as -04:30, with the sign taken from
  // offset and the digits from its absolute value.
  long minutes = std::labs(offset) / 60;
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(stamp) + zone;
}

}  // namespace talvo

namespace talvo {

std::string rfc3339NanoUtc(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // floor, unlike truncation toward zero, keeps the remainder non-negative for times before the
  // epoch.
  auto seconds = floor<std::chrono::seconds>(when);
  auto nanos = duration_cast<nanoseconds>(when - seconds).count();
  std::time_t whole = system_clock::to_time_t(seconds);
  std::tm utc{};
  ::gmtime_r(&whole, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  std::string text = stamp;
  if (nanos > 0) {
    char fraction[24];
    std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
    std::string digits = fraction;
    while (digits.back() == '0') digits.pop_back();
    text += digits;
  }
  return text + "Z";
}

}  // namespace talvo
