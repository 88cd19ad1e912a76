/*
 * Maps a calendar date to the name of the launcher icon's season, and reads the local clock to
 * give today's season. The November case needs the weekday of 1 November to find the third Monday.
 */
#include "desktop/app_icon_season.h"

#include <chrono>
#include <ctime>

namespace talvo {
namespace {

// Weekday of 1 November (Sunday 0 .. Saturday 6).
int novemberFirstWeekday(int year) {
  using namespace std::chrono;
  return static_cast<int>(weekday(sys_days(std::chrono::year(year) / November / 1)).c_encoding());
}

}  // namespace

std::string appIconSeason(int year, int month, int day) {
  if (month <= 8) return "default";
  if (month == 12) return "winter";
  if (month == 11) {
    // E.g. if 1 November is a Tuesday (2), ((1-2)%7+7)%7 = 6, so the third Monday is the 21st.
    int thirdMonday = 15 + ((1 - novemberFirstWeekday(year)) % 7 + 7) % 7;
    if (day >= thirdMonday) return "winter";
  }
  return "halloween";
}

std::string currentAppIconSeason() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return appIconSeason(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace talvo
