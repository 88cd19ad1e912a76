// The sentences players see for the services' refusal codes.
#include "identity/sign_in_messages.h"

#include <gtest/gtest.h>

#include "build_settings.h"

namespace talvo::identity {
namespace {

TEST(SignInMessages, CodesBecomeSentencesOnlyWhenTheyMatchExactly) {
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& c : {
           // The host argument shows up only in the sentences that point to a web page: banned,
           // cooldown and account_locked.
           Case{"banned", "This IP or account is locked out. Appeal at talvo.test/appeal."},
           Case{"cooldown",
                "Too many failed sign-ins. Wait a few minutes and try again, or appeal at talvo.test/appeal."},
           Case{"invalid_code", "That authenticator or recovery code doesn't match — check it and try again."},
           Case{"account_locked", "This account is locked. Reset your password at talvo.test/forgot-password."},
           Case{"account_disabled", "This account is disabled. Open a ticket on Discord (#support)."},
           Case{"challenge_expired", "The two-factor prompt timed out — please sign in again."},
           Case{"invalid_credentials", "Email or password is incorrect — double-check and try again."},
           // Anything else passes unchanged: other case, blanks, longer texts, transport errors.
           Case{"Cooldown", "Cooldown"},
           Case{" banned", " banned"},
           Case{"invalid_code ", "invalid_code "},
           Case{"banned: appeal", "banned: appeal"},
           Case{"HTTP 500", "HTTP 500"},
           Case{"", ""},
       }) {
    // Only an exact match of a whole code is translated; any other text, transport errors
    // included, is shown exactly as given.
    EXPECT_EQ(signInMessage(c.text, "talvo.test"), c.shown) << '"' << c.text << '"';
  }
}

TEST(SignInMessages, NameTheBuildsWebHost) {
  // Without a host, the message uses the host of the build's web origin.
  EXPECT_EQ(signInMessage("banned"), signInMessage("banned", originHost(build::kWebOrigin)));
  // Together with the line above, this ties the build's web origin to the host talvo.test.
  EXPECT_EQ(signInMessage("banned"), "This IP or account is locked out. Appeal at talvo.test/appeal.");
}

TEST(SignInMessages, OriginHostDropsSchemeAndPort) {
  EXPECT_EQ(originHost("https://talvo.test"), "talvo.test");
  // Scheme, port and trailing slash are dropped, and subdomains are kept.
  EXPECT_EQ(originHost("https://www.talvo.example:8443/"), "www.talvo.example");
  // Text that does not read as an origin gives an empty host.
  EXPECT_EQ(originHost("not an origin"), "");
}

}  // namespace
}  // namespace talvo::identity
