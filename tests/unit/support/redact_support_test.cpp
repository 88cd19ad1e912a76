#include "support/redact_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo::support {
namespace {

struct Case {
  const char* what;
  std::string input;
  std::string token;
  std::string expected;
};

TEST(RedactSupport, EachRuleOnItsOwn) {
  const std::string jwt = "eyJhbGciOiJIUzI1NiJ9aa.eyJzdWIiOiIxIn0.c2lnbmF0dXJlc2lnbmF0dXJl";
  const std::vector<Case> cases = {
      {"the session token itself", "sent sess-0123456789abc to x", "sess-0123456789abc", "sent [REDACTED] to x"},
      {"a token of 8 characters is not replaced literally", "abcd1234 abcd1234", "abcd1234", "abcd1234 abcd1234"},
      {"a bearer value, any case", "Authorization: bearer abc.DEF-123", "",
       "[REDACTED]"},  // the key rule then finds nothing left to take
      {"a bot value", "header Bot xyz|987 end", "", "header [REDACTED] end"},
      {"a three-part signed token", "jwt " + jwt + " ok", "", "jwt [REDACTED] ok"},
      {"short segments are not a signed token", "a.b.c version 1.2.3", "", "a.b.c version 1.2.3"},
      {"a personal access token", "pat 12|abcdefghijklmnopqrstuvwxyz0123456 done", "", "pat [REDACTED] done"},
      {"a key and its value keep the semicolon", "password=x; next", "", "[REDACTED]; next"},
      {"a quoted key and quoted value", R"({"refresh_token": "a b c", "n": 1})", "", R"({[REDACTED], "n": 1})"},
      {"a key in any case stops at a comma", "Cookie:abc,def", "", "[REDACTED],def"},
      {"a query parameter", "https://x/cb?code=abc&state=xyz&ok=1", "", "https://x/cb[REDACTED][REDACTED]&ok=1"},
      {"a Linux home path", "/home/alice/Talvo/launcher.log", "", "[REDACTED]/Talvo/launcher.log"},
      {"a macOS home path", "at /Users/Bob/x", "", "at [REDACTED]/x"},
      {"a Windows home path", R"(C:\Users\carol\AppData)", "", R"([REDACTED]\AppData)"},
      {"nothing to hide", "client started in 37ms", "", "client started in 37ms"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redactSupport(c.input, c.token), c.expected) << c.what;
  }
}

TEST(RedactSupport, ShortTokenStillMeetsThePatterns) {
  EXPECT_EQ(redactSupport("Bearer abcd1234", "abcd1234"), "[REDACTED]");
}

TEST(RedactSupport, InvalidUtf8AndNulBytesPassThrough) {
  const std::string nul(1, '\0');
  std::string input =
      "\xff\xfe token=se\xc3"
      "cret " +
      nul + " tail";
  EXPECT_EQ(redactSupport(input, ""), "\xff\xfe [REDACTED] " + nul + " tail");
}

TEST(RedactSupport, HostileInputIsBoundedAndStillRedacted) {
  // A megabyte of token characters after a key: one long match, not a crash
  // or a pass-through.
  std::string input = "token=" + std::string(kRedactInputLimit, 'a') + " tail";
  std::string out = redactSupport(input, "");
  EXPECT_EQ(out, "[REDACTED]");
  // Many near-matches that never complete.
  std::string spaced;
  for (int i = 0; i < 20000; ++i) spaced += "Bearer\t;";
  EXPECT_EQ(redactSupport(spaced, "").size(), spaced.size());
}

}  // namespace
}  // namespace talvo::support
