// The URI parser's results: every URI it accepts can be written out again,
// and that written form reads back as the same URI.
#include "identity/uri.h"

#include <gtest/gtest.h>

namespace talvo::identity {
namespace {

TEST(ParseUri, AcceptedURIsWriteOutToTheSameParts) {
  for (const char* text : {"talvo://play?t=abc", "TALVO:?token=x", "https://Talvo.test:443/a/../b?q=1#f", "talvo:/./x",
                           "talvo:opaque", "http://[::1]:8080//double"}) {
    auto parsed = parseUri(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.message();
    EXPECT_FALSE(parsed->normalized.empty()) << text;
    auto again = parseUri(parsed->normalized);
    ASSERT_TRUE(again) << parsed->normalized;
    EXPECT_EQ(again->scheme, parsed->scheme) << text;
    EXPECT_EQ(again->host, parsed->host) << text;
    EXPECT_EQ(again->query, parsed->query) << text;
    EXPECT_EQ(again->normalized, parsed->normalized) << text;
  }
}

// Dot segments removed from "/.//" leave a path that would read as a host.
TEST(ParseUri, RefusesAPathThatWouldReadAsAHost) {
  for (const char* text : {"hcht:/.//t?l", "talvo:/.//evil.example/x?t=abc", "talvo:/a/..//b"}) {
    auto parsed = parseUri(text);
    ASSERT_FALSE(parsed) << text << " -> " << parsed->normalized;
    EXPECT_EQ(parsed.message(), "invalid URI: a path that begins with \"//\" needs a host");
  }
}

// An encoded "@", "%" or ":" in the host would be written out decoded and read
// back as other parts (a fuzzer found the first).
TEST(ParseUri, RefusesAHostThatWouldReadAsOtherParts) {
  for (const char* text :
       {"taAo://qZken=4ok%40en&t=talvo:?token=tok%20ej&", "talvo://a%2525b/?t=x", "talvo://a%3A99/?t=x"}) {
    auto parsed = parseUri(text);
    ASSERT_FALSE(parsed) << text << " -> " << parsed->normalized;
    EXPECT_EQ(parsed.message(), "invalid URI: its host does not survive being written out");
  }
}

}  // namespace
}  // namespace talvo::identity
