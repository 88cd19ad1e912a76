// Text made safe for one line of the launcher log.
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace talvo {
namespace {

// Control bytes, backslashes and non-ASCII bytes are escaped one byte at a time. The limit counts
// escaped output: abc\x01 would need 7 characters, over 5, so the escape is dropped whole before
// the ellipsis.
TEST(PrintableExcerpt, EscapesAndCuts) {
  struct Case {
    std::string in;
    size_t limit;
    std::string out;
  };
  for (const Case& c : {
           Case{"plain text", 200, "plain text"},
           Case{"a\nb\r\x1b[31m\\", 200, "a\\x0ab\\x0d\\x1b[31m\\\\"},
           Case{"caf\xc3\xa9 \xff", 200, "caf\\xc3\\xa9 \\xff"},
           Case{std::string(300, 'x'), 200, std::string(200, 'x') + "…"},
           Case{"abc\x01", 5, "abc…"},
           Case{"", 200, ""},
       }) {
    EXPECT_EQ(printableExcerpt(c.in, c.limit), c.out) << c.in;
  }
}

}  // namespace
}  // namespace talvo
