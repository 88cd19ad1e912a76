// What studio requests put into their URLs: form-encoded queries with sorted
// keys, escaped path segments, the page rule and the range checks.
#include "studio/studio_urls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/studio_requests.h"

namespace talvo::studio {
namespace {

TEST(StudioUrls, FormQuerySortsKeysAndEscapesValues) {
  // Keys are sorted whatever order they are given in. Spaces become + and reserved bytes are
  // percent-encoded, with é written as its two UTF-8 bytes.
  EXPECT_EQ(formQuery({{"search", "a b"}, {"per", "200"}, {"page", "3"}}), "page=3&per=200&search=a+b");
  EXPECT_EQ(formQuery({{"search", "x&y=z/%é"}}), "search=x%26y%3Dz%2F%25%C3%A9");
  // The unreserved characters -._~ pass unchanged.
  EXPECT_EQ(formQuery({{"search", "-._~"}}), "search=-._~");
  EXPECT_EQ(formQuery({}), "");
}

TEST(StudioUrls, PathSegmentNeverLeavesItsSegment) {
  struct Case {
    std::string text;
    std::string segment;
  };
  // Slashes, spaces, ? and # are escaped, and % itself becomes %25. The segments . and .. are
  // escaped in full so they cannot act as dot segments, while .. inside a longer name is left
  // alone.
  const std::vector<Case> cases = {
      {"logo", "logo"}, {"icons/logo.png", "icons%2Flogo.png"}, {"..", "%2E%2E"}, {".", "%2E"},
      {"a..b", "a..b"}, {"a b?c#d", "a%20b%3Fc%23d"},           {"%2F", "%252F"}, {std::string("n\0l", 3), "n%00l"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathSegment(c.text), c.segment) << c.text;
}

TEST(StudioUrls, DotSegmentsAreOnlyDotAndDotDot) {
  EXPECT_TRUE(isDotSegment("."));
  EXPECT_TRUE(isDotSegment(".."));
  EXPECT_FALSE(isDotSegment("..."));
  EXPECT_FALSE(isDotSegment(".a"));
  EXPECT_FALSE(isDotSegment(""));
}

TEST(StudioUrls, PageRuleTable) {
  struct Case {
    int64_t page, per, wantPage, wantPer;
  };
  // A page below 1 becomes 1. A per outside 1 through 500 becomes 200, so 501 and -1 both give 200
  // while 500 and 250 are kept.
  const std::vector<Case> cases = {
      {0, 0, 1, 200}, {-4, 1, 1, 1}, {3, 501, 3, 200}, {1, 500, 1, 500}, {7, -1, 7, 200}, {2, 250, 2, 250},
  };
  for (const Case& c : cases) {
    PageWindow window = pageRule(c.page, c.per);
    EXPECT_EQ(window.page, c.wantPage) << c.page;
    EXPECT_EQ(window.per, c.wantPer) << c.per;
  }
  EXPECT_EQ(formQuery(pagedSearch("", 0, 0)), "page=1&per=200");
  // pagedSearch applies the same rule and leaves search out when it is empty.
  EXPECT_EQ(formQuery(pagedSearch("a b", 3, 501)), "page=3&per=200&search=a+b");
}

TEST(StudioUrls, LimitsAndReferenceIds) {
  // vcsLimit keeps values from 1 through 50 and gives 30 for anything else.
  EXPECT_EQ(vcsLimit(0), 30);
  EXPECT_EQ(vcsLimit(1), 1);
  EXPECT_EQ(vcsLimit(50), 50);
  EXPECT_EQ(vcsLimit(51), 30);
  EXPECT_EQ(vcsLimit(-3), 30);
  // Reference ids run from 0 through 131069.
  EXPECT_TRUE(isReferenceId(0));
  EXPECT_TRUE(isReferenceId(131069));
  EXPECT_FALSE(isReferenceId(131070));
  EXPECT_FALSE(isReferenceId(-1));
}

TEST(StudioUrls, Base64IsStandardWithPadding) {
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
  // Bytes above 0x7f encode by their unsigned value, and + and / show the standard alphabet.
  EXPECT_EQ(base64(std::string("\x00\x01\x02\xfd\xfe\xff", 6)), "AAEC/f7/");
}

}  // namespace
}  // namespace talvo::studio
