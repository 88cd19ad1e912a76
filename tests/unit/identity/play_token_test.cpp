// "talvo:" links on the command line and by hand-off: which argument counts,
// which parameter carries the play token, and that only its length is logged.
#include "identity/play_token.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/config/launcher_log.h"
#include "identity/session_state.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::identity {
namespace {

using testing::readFile;
using testing::TempHome;

TEST(PlayTokenLink, RecognisesTheSchemeInAnyCase) {
  // Only the prefix "talvo:" is needed, in any letter case; nothing has to follow the colon.
  for (const char* yes : {"talvo:", "talvo://x?t=1", "TALVO://x", "TaLvO:opaque"}) EXPECT_TRUE(isTalvoLink(yes)) << yes;
  // The scheme must start at the very first character and end in a colon, so a leading space, a
  // missing colon, another separator or extra text in front all fail.
  for (const char* no : {"", "talvo", "talvo;//x", " talvo://x", "https://talvo.test", "xtalvo://"}) {
    EXPECT_FALSE(isTalvoLink(no)) << no;
  }
}

TEST(PlayTokenLink, TakesTheFirstLinkAmongTheArguments) {
  using Args = std::vector<std::string>;
  // Arguments are searched in order and the first link wins; non-links before it are skipped, and
  // links after it are ignored.
  EXPECT_EQ(firstTalvoLink(Args{"--foo", "talvo://a?t=1", "talvo://b?t=2"}), "talvo://a?t=1");
  EXPECT_EQ(firstTalvoLink(Args{"https://x", "Talvo://c"}), "Talvo://c");
  // No link among the arguments, or no arguments at all, gives no value rather than an error.
  EXPECT_EQ(firstTalvoLink(Args{"https://x", "wake"}), std::nullopt);
  EXPECT_EQ(firstTalvoLink(Args{}), std::nullopt);
}

TEST(PlayTokenLink, TokenFromTOrElseToken) {
  struct Case {
    const char* link;
    std::optional<std::string> token;
  };
  // "t" wins over "token" in either order, an empty "t" falls back to "token", the first of
  // repeated "t" is taken, values are percent-decoded with '+' read as a space, and the opaque
  // form "talvo:?t=" works too.
  for (const Case& c : {
           Case{"talvo://play?t=abc", "abc"},
           Case{"TALVO://play?token=xyz", "xyz"},
           Case{"talvo://play?token=second&t=first", "first"},
           Case{"talvo://play?t=&token=fallback", "fallback"},
           Case{"talvo://play?t=one&t=two", "one"},
           Case{"talvo://play/deep/path?x=1&t=a%2Bb+c", "a+b c"},
           Case{"talvo:?t=opaque", "opaque"},
           Case{"talvo://play", std::nullopt},
           Case{"talvo://play?x=1", std::nullopt},
           Case{"talvo://play?t=&token=", std::nullopt},
       }) {
    auto token = playTokenFromLink(c.link);
    // A link that parses but carries no usable token is still a success, with an empty optional;
    // failure is kept for links that do not parse.
    ASSERT_TRUE(token.ok()) << c.link << ": " << token.message();
    EXPECT_EQ(*token, c.token) << c.link;
  }
}

TEST(PlayTokenLink, MalformedLinksFailWithoutRepeatingThem) {
  // The three links break in the host, in the token value and in the port (99999 is beyond the
  // 16-bit port range), and each carries the token text.
  for (const char* link :
       {"talvo://%zz?t=secret-token", "talvo://play?t=%zzsecret-token", "talvo://h:99999/?t=secret-token"}) {
    auto token = playTokenFromLink(link);
    ASSERT_FALSE(token.ok()) << link;
    // The error message must not contain the token, because malformed links are written to the
    // log.
    EXPECT_EQ(token.message().find("secret-token"), std::string::npos) << token.message();
  }
}

class ParsePlayToken : public ::testing::Test {
 protected:
  // The pending token is shared across the whole process, so it is drained before and after each
  // test to keep earlier tests from leaking into later ones.
  void SetUp() override { (void)takePendingPlayToken(); }
  void TearDown() override { (void)takePendingPlayToken(); }
  // A log file that does not exist yet reads as empty text.
  std::string log() const { return readFile(logPath()).value_or(""); }
  TempHome home;
};

TEST_F(ParsePlayToken, SetsThePendingTokenAndLogsOnlyItsLength) {
  // Only the first link counts: its "token" value is taken despite the upper-case scheme, and the
  // second link must leave no trace.
  parsePlayTokenFromArgs({"--ignored", "TALVO://signin?token=tok-123456", "talvo://later?t=never"});
  EXPECT_EQ(takePendingPlayToken(), "tok-123456");
  EXPECT_EQ(takePendingPlayToken(), "") << "taking empties it";
  std::string text = log();
  // The log holds the length alone; 10 is the length of "tok-123456".
  EXPECT_NE(text.find(" uri: got play-token arg (len=10)\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("tok-123456"), std::string::npos);
  EXPECT_EQ(text.find("never"), std::string::npos);
}

TEST_F(ParsePlayToken, LinksWithoutATokenOrThatDoNotParseChangeNothing) {
  // Each of the three calls below must leave "earlier" in place: a link without a token, a link
  // that does not parse, and an argument that is no link.
  setPendingPlayToken("earlier");
  parsePlayTokenFromArgs({"talvo://signin?x=1"});
  parsePlayTokenFromArgs({"talvo://%zz?t=hidden-value"});
  parsePlayTokenFromArgs({"no-link-here"});
  EXPECT_EQ(takePendingPlayToken(), "earlier");
  std::string text = log();
  EXPECT_NE(text.find(" uri: talvo:// arg had no token param\n"), std::string::npos) << text;
  // The malformed link is logged with the parse error, but not with its token value.
  EXPECT_NE(text.find(" uri: malformed argv: "), std::string::npos) << text;
  EXPECT_EQ(text.find("hidden-value"), std::string::npos) << text;
}

TEST_F(ParsePlayToken, ALaterLinkReplacesThePendingToken) {
  // Each link applied overwrites the pending token; nothing is queued.
  applyPlayTokenLink("talvo://a?t=first");
  applyPlayTokenLink("talvo://b?t=second");
  EXPECT_EQ(takePendingPlayToken(), "second");
}

}  // namespace
}  // namespace talvo::identity
