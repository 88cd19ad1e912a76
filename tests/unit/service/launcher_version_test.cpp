// Launcher version parsing and the minimum-version rule.
#include "service/launcher_version.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvo::service {
namespace {

TEST(LauncherVersionTuple, Table) {
  struct Case {
    const char* text;
    bool valid;
    int64_t major, minor;
  };
  // A valid version is digits, a dot and exactly two minor digits, so "4.02" gives minor 2 and
  // "3.9" is refused. Signs, spaces, extra parts and a major too large for int64 are refused too.
  const std::vector<Case> cases = {
      {"3.10", true, 3, 10}, {"4.02", true, 4, 2},   {"0.00", true, 0, 0},  {"12.99", true, 12, 99},
      {"3.9", false, 0, 0},  {"3.100", false, 0, 0}, {"3", false, 0, 0},    {"3.10.1", false, 0, 0},
      {".10", false, 0, 0},  {"-3.10", false, 0, 0}, {"3.-1", false, 0, 0}, {"3.1a", false, 0, 0},
      {"a.10", false, 0, 0}, {"", false, 0, 0},      {"3. 1", false, 0, 0}, {"99999999999999999999.10", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LauncherVersion version = launcherVersionTuple(c.text);
    EXPECT_EQ(version.valid, c.valid);
    if (c.valid) {
      EXPECT_EQ(version.major, c.major);
      EXPECT_EQ(version.minor, c.minor);
    }
  }
}

TEST(LauncherMeetsMinimum, ComparesMajorThenMinor) {
  struct Case {
    const char* minimum;
    bool meets;
  };
  // Compared against the launcher's own version, 3.10 in these tests. An invalid minimum, such as
  // "3.9", empty text or garbage, is never met.
  const std::vector<Case> cases = {
      {"3.9", false},  // the minor must have two characters
      {"3.10", true},  {"2.99", true},  {"3.09", true}, {"0.00", true},
      {"3.11", false}, {"4.00", false}, {"", false},    {"garbage", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minimum);
    EXPECT_EQ(launcherMeetsMinimum(c.minimum), c.meets);
  }
  EXPECT_FALSE(launcherVersionMeets("3.1", "2.00")) << "an invalid current version never meets";
  // Majors are compared as numbers first, so 10.00 meets 9.99, although it would lose a text
  // comparison.
  EXPECT_TRUE(launcherVersionMeets("10.00", "9.99"));
}

}  // namespace
}  // namespace talvo::service
