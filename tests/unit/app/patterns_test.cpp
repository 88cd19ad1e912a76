/*
 * Tests the shared regex set returned by processPatterns(), along with isReleaseVersion and
 * matchesBounded. It checks case sensitivity, length limits, capture groups, and the order of the
 * redaction rules, which other code indexes by position.
 */
#include "app/config/patterns.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(ProcessPatterns, AcceptAndRefuseWhatTheirOwnersExpect) {
  const ProcessPatterns& p = processPatterns();
  struct Case {
    const std::regex& pattern;
    std::string text;
    bool matches;
  };
  // repackId and sha256Hex accept lowercase hex only, while supportTicketId accepts uppercase
  // only. spriteGroupKey refuses the leading zero in "01". A sprite name with only three numbers,
  // or a ".json" suffix, is refused.
  const std::vector<Case> cases{
      {p.repackId, "0123456789abcdef0123456789abcdef", true},
      {p.repackId, "0123456789ABCDEF0123456789abcdef", false},
      {p.rawSpriteFile, "4_12_0_frame3.png", true},
      {p.rawSpriteFile, "5_1_1.toml", true},
      {p.rawSpriteFile, "6_1_1.json", false},
      {p.rawSpriteFile, "4_12_0.png", false},
      {p.javaCrashLog, "hs_err_pid4242.log", true},
      {p.javaCrashLog, "replay_pid7.log", true},
      {p.javaCrashLog, "hs_err_pid.log", false},
      {p.hex40, std::string(40, 'a'), true},
      {p.sha256Hex, std::string(64, 'f'), true},
      {p.sha256Hex, std::string(64, 'F'), false},
      {p.releaseKeyId, "talvo-release-2026-a", true},
      {p.releaseKeyId, "talvo-release-ab", false},
      {p.spriteGroupKey, "4_0_12", true},
      {p.spriteGroupKey, "4_01_12", false},
      {p.supportTicketId, "AB12CD34", true},
      {p.supportTicketId, "ab12cd34", false},
  };
  for (const auto& c : cases) EXPECT_EQ(std::regex_match(c.text, c.pattern), c.matches) << c.text;
}

TEST(ProcessPatterns, ReleaseVersionsAreScannedWithinALimit) {
  struct Case {
    std::string text;
    bool accepted;
  };
  // The six-character "1.2.3." prefix plus nines gives a text exactly kMaxReleaseVersionLength
  // long. One more nine goes over the limit and must be refused.
  const std::string longest = "1.2.3." + std::string(kMaxReleaseVersionLength - 6, '9');
  // Exactly four non-empty digit groups are accepted, leading zeros included ("020"). A sign,
  // whitespace, a letter prefix or an empty group is refused.
  for (const Case& c : std::vector<Case>{
           {"1.2.3.4", true},
           {"0.0.0.0", true},
           {"10.020.3.44444", true},
           {longest, true},
           {longest + "9", false},
           {std::string(50000, '1') + ".1.1.1", false},
           {"1.2.3", false},
           {"1.2.3.4.5", false},
           {"1.2..4", false},
           {".1.2.3", false},
           {"1.2.3.", false},
           {"1.2.3.4 ", false},
           {"v1.2.3.4", false},
           {"1.2.3.-4", false},
           {"", false},
       }) {
    // The failure message is cut to 80 characters so the 50000-character case stays readable.
    EXPECT_EQ(isReleaseVersion(c.text), c.accepted) << c.text.substr(0, 80);
  }
}

// Far past the length that overflows std::regex's recursion: refused
// without being matched, so the test ends instead of crashing.
TEST(ProcessPatterns, TextsOverTheLimitAreRefusedWithoutMatching) {
  const ProcessPatterns& p = processPatterns();
  // The same 64-character text matches at a limit of 64 and is refused at 63, so the length is
  // checked before any matching.
  EXPECT_TRUE(matchesBounded(std::string(64, 'a'), p.sha256Hex, 64));
  EXPECT_FALSE(matchesBounded(std::string(64, 'a'), p.sha256Hex, 63));
  const std::string huge(200000, 'a');
  EXPECT_FALSE(matchesBounded(huge, p.sha256Hex, 64));
  EXPECT_FALSE(matchesBounded(huge, p.hex40, 40));
  // The limit counts the whole text, prefix included.
  EXPECT_FALSE(matchesBounded("talvo-release-" + huge, p.releaseKeyId, 77));
}

TEST(ProcessPatterns, JavaVersionFindsTheMajorVersion) {
  std::smatch match;
  std::string output = "openjdk version \"21.0.2\" 2024-01-16";
  ASSERT_TRUE(std::regex_search(output, match, processPatterns().javaMajorVersion));
  // Group 1 holds the major version taken from the quoted version text.
  EXPECT_EQ(match[1], "21");
  std::string crash = "hs_err_pid31337.log";
  ASSERT_TRUE(std::regex_match(crash, match, processPatterns().javaCrashLog));
  // The pid is group 2 of javaCrashLog, not group 1.
  EXPECT_EQ(match[2], "31337");
}

TEST(ProcessPatterns, RedactionPatternsFindSecrets) {
  // Each case names a rule by its index, so reordering the redaction list breaks these cases.
  const auto& redaction = processPatterns().redaction;
  struct Case {
    size_t rule;
    const char* text;
    const char* found;
  };
  for (const Case& c : {
           // The expected text is the whole match. It shows where each rule stops, for example
           // before "&" in the query string and before ";" after a password.
           Case{0, "Authorization: bearer abc.DEF-123", "bearer abc.DEF-123"},
           Case{1, "x eyJhbGciOiJIUzI1NiJ9aa.payload1.signaturesignaturesig y",
                "eyJhbGciOiJIUzI1NiJ9aa.payload1.signaturesignaturesig"},
           Case{2, "token 42|abcdefghijabcdefghijabcdefghij12 end", "42|abcdefghijabcdefghijabcdefghij12"},
           Case{3, "PASSWORD=hunter2; next", "PASSWORD=hunter2"},
           Case{3, R"({"token": "a b c"})", R"("token": "a b c")"},
           Case{4, "https://x/cb?code=abc&State=xyz", "?code=abc"},
           Case{5, "/home/alice/Talvo/launcher.log", "/home/alice"},
           Case{5, R"(C:\Users\Bob\Talvo)", R"(C:\Users\Bob)"},
       }) {
    std::smatch match;
    std::string text = c.text;
    // ASSERT ends the case when nothing matches, because match.str() would then be compared to an
    // empty match.
    ASSERT_TRUE(std::regex_search(text, match, redaction[c.rule])) << c.text;
    EXPECT_EQ(match.str(), c.found) << c.text;
  }
}

}  // namespace
}  // namespace talvo
