/*
 * Validates RFC 3339 date-times. A regular expression fixes the shape and captures each field, and
 * the captured numbers are then range-checked, with the day checked against the month's real
 * length.
 */
#include "install/release_time.h"

#include <regex>

namespace talvo::install {
namespace {

// stoi cannot throw here, because each group it reads holds two or four digits.
int number(const std::ssub_match& digits) { return std::stoi(digits.str()); }

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Only called once month is known to be 1-12. For example, February gives 29 in 2024 and 2000, but
// 28 in 1900.
int daysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

bool isRFC3339DateTime(const std::string& text) {
  static const std::regex form(
      R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(\.[0-9]+)?(Z|[+-]([0-9]{2}):([0-9]{2}))$)");
  // The longest accepted form has nanoseconds and an offset; anything much
  // longer is refused before the (recursive) match.
  constexpr size_t kMaxLength = 64;
  if (text.size() > kMaxLength) return false;
  std::smatch m;
  // regex_match must match the whole string, so trailing text fails.
  if (!std::regex_match(text, m, form)) return false;
  int year = number(m[1]);
  int month = number(m[2]);
  int day = number(m[3]);
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return false;
  // A second of 60 is refused.
  if (number(m[4]) > 23 || number(m[5]) > 59 || number(m[6]) > 59) return false;
  // Group 9 is set only for a numeric offset, so "Z" skips this check.
  if (m[9].matched && (number(m[9]) > 23 || number(m[10]) > 59)) return false;
  return true;
}

}  // namespace talvo::install
