/*
 * Checks the Spotify sign-in helpers: random PKCE values and their challenge, the authorize URL,
 * judging the loopback callback's query against the pending state, the HTML page returned to the
 * browser, reading the client id from a JSON file, and the table that maps album-art addresses to
 * local proxy paths. The state passed to spotifyAuthorizeURL is the value spotifyCallbackVerdict
 * later expects, and the verdict's failure text is what spotifyRenderReturnPage shows.
 */
#include "desktop/spotify_auth.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/spotify_art.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::desktop {
namespace {

TEST(SpotifyPkce, ChallengeIsTheS256OfTheVerifier) {
  // The worked example of RFC 7636, appendix B.
  EXPECT_EQ(pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// Unpadded base64url turns every 3 bytes into 4 characters, so 48 bytes give 64 and 24 give 32.
// All forty draws must differ, and a challenge is 43 characters, the unpadded encoding of a
// 32-byte SHA-256 digest.
TEST(SpotifyPkce, RandomValuesAreUrlSafeUnpaddedAndOfTheirLengths) {
  std::set<std::string> seen;
  for (int round = 0; round < 20; ++round) {
    for (auto [bytes, length] : {std::pair{48u, 64u}, std::pair{24u, 32u}}) {
      Result<std::string> value = randURLSafe(bytes);
      ASSERT_TRUE(value.ok());
      EXPECT_EQ(value->size(), length);
      EXPECT_EQ(value->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                std::string::npos)
          << *value;
      seen.insert(*value);
    }
  }
  EXPECT_EQ(seen.size(), 40u);
  EXPECT_EQ(pkceChallenge(*randURLSafe(48)).size(), 43u);
}

TEST(SpotifyAuthorizeURL, CarriesEveryKeyFormEncodedInSortedOrder) {
  // Parameters come out sorted by key, spaces as %20 rather than +, with &, / and : escaped; the
  // redirect URI is the fixed loopback address on port 53123 and the scope lists four permissions.
  EXPECT_EQ(spotifyAuthorizeURL("https://accounts.example", "my id&x", "CHALLENGE", "st/ate"),
            "https://accounts.example/authorize?client_id=my%20id%26x&code_challenge=CHALLENGE"
            "&code_challenge_method=S256&redirect_uri=http%3A%2F%2F127.0.0.1%3A53123%2Fspotify-callback"
            "&response_type=code&scope=user-read-playback-state%20user-modify-playback-state"
            "%20user-read-currently-playing%20user-read-email&state=st%2Fate");
}

TEST(SpotifyCallback, VerdictFollowsErrorThenStateThenCode) {
  struct Case {
    const char* query;
    const char* expected;  // state of the pending sign-in
    const char* failure;
    const char* code;
  };
  // An error wins even over a wrong or missing state; otherwise the state must be present,
  // non-empty and equal to the expected one, and only then is an empty code refused. Values are
  // form-decoded, so a%2Bb+c becomes a+b c.
  const std::vector<Case> cases = {
      {"code=abc&state=S1", "S1", "", "abc"},
      {"state=S1&code=a%2Bb+c", "S1", "", "a+b c"},
      {"error=access_denied&state=WRONG", "S1", "Spotify returned: access_denied", ""},
      {"error=access_denied", "", "Spotify returned: access_denied", ""},
      {"code=abc&state=OLD", "S1", "State mismatch — try again.", ""},
      {"code=abc", "S1", "State mismatch — try again.", ""},
      {"code=abc&state=", "", "State mismatch — try again.", ""},
      {"state=S1", "S1", "No authorization code returned.", ""},
      {"state=S1&code=", "S1", "No authorization code returned.", ""},
  };
  for (const Case& c : cases) {
    CallbackVerdict verdict = spotifyCallbackVerdict(c.query, c.expected);
    EXPECT_EQ(verdict.failure, c.failure) << c.query;
    EXPECT_EQ(verdict.code, c.code) << c.query;
  }
  // An over-long query is not one we asked for.
  EXPECT_EQ(spotifyCallbackVerdict("state=S1&code=" + std::string(20000, 'a'), "S1").failure,
            "State mismatch — try again.");
}

TEST(SpotifyReturnPage, ShowsSuccessOrTheEscapedFailure) {
  std::string ok = spotifyRenderReturnPage("");
  EXPECT_NE(ok.find("<title>Talvo · Spotify · connected</title>"), std::string::npos);
  EXPECT_NE(ok.find("Spotify connected"), std::string::npos);
  EXPECT_NE(ok.find("You can close this tab and head back to your launcher."), std::string::npos);
  EXPECT_NE(ok.find("no-referrer"), std::string::npos);

  // The failure text is HTML-escaped, single quote included, so it cannot add markup to the page.
  std::string failed = spotifyRenderReturnPage("Spotify returned: <script>alert('x')</script>&");
  EXPECT_NE(failed.find("<title>Talvo · Spotify · error</title>"), std::string::npos);
  EXPECT_NE(failed.find("<h1>Couldn't finish Spotify sign-in</h1>"), std::string::npos) << failed;
  EXPECT_EQ(failed.find("<script>"), std::string::npos);
  EXPECT_NE(failed.find("Spotify returned: &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;"), std::string::npos);
}

TEST(SpotifyClientId, ReadsTheTrimmedIdOrNothing) {
  testing::TempHome home;
  struct Case {
    std::optional<std::string> file;
    std::optional<std::string> id;
  };
  // The id is trimmed; a blank or non-string id, a non-object or unparsable file, a very large
  // file and no file at all each give nothing.
  const std::vector<Case> cases = {
      {R"({"client_id":"  abc123\n"})", "abc123"},
      {R"({"client_id":"abc123","other":1})", "abc123"},
      {R"({"client_id":"   "})", std::nullopt},
      {R"({"client_id":42})", std::nullopt},
      {R"(["abc"])", std::nullopt},
      {"not json", std::nullopt},
      {"{\"client_id\":\"" + std::string(70000, 'a') + "\"}", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  auto path = home.dir() / "spotify.json";
  for (const Case& c : cases) {
    // Each case starts without a file, and the no-file case writes none.
    std::filesystem::remove(path);
    if (c.file) std::ofstream(path) << *c.file;
    EXPECT_EQ(readSpotifyClientId(path), c.id) << c.file.value_or("(no file)").substr(0, 40);
  }
}

TEST(SpotifyArt, ServesOnlyHttpsAddressesAndRemembersTheLatest) {
  // Art addresses must be https with a host and no user info.
  for (const char* refused : {"http://i.example/a.png", "https://user@i.example/a.png", "file:///etc/passwd",
                              "https:///a.png", "javascript:alert(1)", ""}) {
    EXPECT_FALSE(acceptableArtURL(refused)) << refused;
  }
  SpotifyArtTable table;
  // Paths are numbered from 1, and asking again for a known address returns its old path instead
  // of a new number.
  std::string first = table.proxyPath("https://i.example/a.png");
  EXPECT_EQ(first, "/_talvo/spotify-art/1");
  EXPECT_EQ(table.proxyPath("https://i.example/a.png"), first);
  EXPECT_EQ(table.proxyPath("http://i.example/a.png"), "");
  EXPECT_EQ(table.find(1), "https://i.example/a.png");
  // Adding kSpotifyArtRemembered more addresses pushes out id 1; they take ids 2 to
  // kSpotifyArtRemembered + 1, so the last one, index kSpotifyArtRemembered - 1, holds the highest
  // id.
  for (size_t i = 0; i < kSpotifyArtRemembered; ++i) table.proxyPath("https://i.example/" + std::to_string(i));
  EXPECT_EQ(table.find(1), std::nullopt) << "the oldest address is forgotten";
  EXPECT_EQ(table.find(kSpotifyArtRemembered + 1), "https://i.example/" + std::to_string(kSpotifyArtRemembered - 1));
}

}  // namespace
}  // namespace talvo::desktop
