// Development builds only: a calendar date that replaces today's for the
// seasonal icon, so tests can move the launcher across a season without
// waiting for one. TALVO_DEV_DATE_FILE names a file holding one date
// "YYYY-MM-DD"; it is read afresh on every question, so a test can change it
// while the launcher runs. A release build never reads the variable.
#pragma once

#include <optional>
#include <string_view>

namespace talvo::shell {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  bool operator==(const CalendarDate&) const = default;
};

// "YYYY-MM-DD" (surrounding white space allowed) as a real calendar date;
// nothing for anything else. Pure.
std::optional<CalendarDate> parseCalendarDate(std::string_view text);

// The override date, or nothing (release build, no variable, unreadable or
// invalid file). Any thread.
std::optional<CalendarDate> devDateOverride();

}  // namespace talvo::shell
