/*
 * Formats one fixed instant under chosen time zones. rfc3339Local writes local time with Z for UTC
 * or a signed hours:minutes offset. rfc3339NanoUtc writes UTC with trailing zeros trimmed from the
 * fraction. ZoneGuard sets TZ and calls tzset for each case, then restores the old value.
 */
#include "base/time_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace talvo {
namespace {

class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (saved_.empty())
      ::unsetenv("TZ");
    else
      ::setenv("TZ", saved_.c_str(), 1);
    ::tzset();
  }

 private:
  std::string saved_;
};

// 2026-07-01T12:03:07Z
const auto kInstant = std::chrono::system_clock::from_time_t(1782907387);

TEST(Rfc3339Local, WritesTheLocalOffset) {
  struct Case {
    const char* zone;
    const char* expected;
  };
  // Etc/GMT-2 uses the inverted POSIX sign and means two hours east, hence +02:00. St John's in
  // July is two and a half hours behind UTC.
  for (const Case& c : {Case{"UTC", "2026-07-01T12:03:07Z"}, Case{"Etc/GMT-2", "2026-07-01T14:03:07+02:00"},
                        Case{"America/St_Johns", "2026-07-01T09:33:07-02:30"}}) {
    ZoneGuard zone(c.zone);
    EXPECT_EQ(rfc3339Local(kInstant), c.expected) << c.zone;
  }
}

}  // namespace
}  // namespace talvo

namespace talvo {
namespace {

TEST(Rfc3339NanoUtc, DropsTrailingZerosOfTheFraction) {
  using namespace std::chrono;
  struct Case {
    nanoseconds extra;
    const char* expected;
  };
  for (const Case& c :
       {Case{0ns, "2026-07-01T12:03:07Z"}, Case{500ms, "2026-07-01T12:03:07.5Z"},
        Case{123456789ns, "2026-07-01T12:03:07.123456789Z"}, Case{1000ns, "2026-07-01T12:03:07.000001Z"}}) {
    // 1000ns needs six fraction digits, and 0ns drops the fraction and its dot entirely.
    EXPECT_EQ(rfc3339NanoUtc(kInstant + duration_cast<system_clock::duration>(c.extra)), c.expected);
  }
}

}  // namespace
}  // namespace talvo
