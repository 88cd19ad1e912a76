// The pairing codes: the device code is 64 lower-case hexadecimal digits, the
// verification code two groups of four letters of the unambiguous alphabet.
#include "identity/pairing_codes.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace talvo::identity {
namespace {

TEST(PairingCodes, DeviceCodeIs64LowerCaseHexDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    // The argument 32 yields 64 digits, two per unit, which is the length the pattern requires.
    std::string code = randHex(32);
    EXPECT_TRUE(std::regex_match(code, std::regex("^[0-9a-f]{64}$"))) << code;
    seen.insert(code);
  }
  // All 50 codes must be distinct; a repeat would mean the codes are not varying from call to
  // call.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(PairingCodes, VerificationCodeMatchesThePatternAndUsesTheWholeAlphabet) {
  const std::regex pattern("^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{4}-[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{4}$");
  std::set<char> letters;
  // 2000 codes of eight letters make 16000 draws over 31 letters, so a missing letter is
  // practically impossible; far fewer rounds could make the whole-alphabet check fail by chance.
  for (int i = 0; i < 2000; ++i) {
    std::string code = randUserCode(2, 4);
    ASSERT_TRUE(std::regex_match(code, pattern)) << code;
    letters.insert(code.begin(), code.end());
  }
  // The separator is dropped so the count covers alphabet letters alone.
  letters.erase('-');
  EXPECT_EQ(letters.size(), 31u) << "every letter of the alphabet turns up, none other";
  // These look-alike characters must never appear in a code.
  for (char confusing : std::string("ILO01")) EXPECT_EQ(letters.count(confusing), 0u) << confusing;
}

TEST(PairingCodes, GroupsFollowTheRequestedShape) {
  // The first argument is the number of groups and the second the letters per group, so (3, 2)
  // gives three two-letter groups joined by two hyphens.
  EXPECT_TRUE(std::regex_match(randUserCode(3, 2), std::regex("^[A-Z2-9]{2}-[A-Z2-9]{2}-[A-Z2-9]{2}$")));
  // Zero groups, or zero letters per group, give an empty string rather than a lone separator.
  EXPECT_EQ(randUserCode(0, 4), "");
  EXPECT_EQ(randUserCode(2, 0), "");
}

}  // namespace
}  // namespace talvo::identity
