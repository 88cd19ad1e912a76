/*
 * Reads the development date override: parseCalendarDate turns trimmed "YYYY-MM-DD" text into a
 * checked calendar date, and devDateOverride takes that text from the named file in development
 * builds only.
 */
#include "shell/dev_clock.h"

#include <stdlib.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <string>

#include "build_settings.h"

namespace talvo::shell {
namespace {

constexpr size_t kMaxDateFile = 64;

// Succeeds only when the whole field is a number; "1x" or an empty field fails because end must
// reach the last character.
bool number(std::string_view text, int& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<CalendarDate> parseCalendarDate(std::string_view text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  size_t last = text.find_last_not_of(" \t\r\n");
  text = text.substr(first, last - first + 1);
  // Shape check only; values such as month 13 or day 30 of month 2 pass here and are refused by
  // ymd.ok() below.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  CalendarDate date;
  if (!number(text.substr(0, 4), date.year) || !number(text.substr(5, 2), date.month) ||
      !number(text.substr(8, 2), date.day)) {
    return std::nullopt;
  }
  std::chrono::year_month_day ymd{std::chrono::year(date.year), std::chrono::month(static_cast<unsigned>(date.month)),
                                  std::chrono::day(static_cast<unsigned>(date.day))};
  if (!ymd.ok()) return std::nullopt;
  return date;
}

std::optional<CalendarDate> devDateOverride() {
  if constexpr (!build::kDevelopmentBuild) {
    return std::nullopt;
  } else {
    const char* file = ::getenv("TALVO_DEV_DATE_FILE");
    if (file == nullptr || *file == '\0') return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // At most kMaxDateFile bytes are read, so a longer file is judged by its first 64 bytes alone;
    // gcount trims the buffer to what arrived.
    std::string text(kMaxDateFile, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return parseCalendarDate(text);
  }
}

}  // namespace talvo::shell
