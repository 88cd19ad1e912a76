// The Spotify token pair against the services emulator's accounts service:
// the code exchange with its S256 check, one refresh for many callers at
// expiry, and a refused refresh that must not wipe a newer sign-in.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "desktop/spotify_auth.h"
#include "desktop/spotify_tokens.h"
#include "service/transport.h"
#include "tests/integration/service/emulator_control.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::desktop {
namespace {

using namespace std::chrono_literals;

// Each test gets its own temporary home, two in-memory credential items, a ConfigStore over them
// and a SpotifyTokens aimed at the emulator's accounts and API origins. Members are built in
// declaration order, so home and config exist before tokens uses them.
class SpotifyTokensEmulator : public talvo::testing::EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    // Written in SetUp, after every member is built, so the client id file is in place before any
    // test body calls tokens; tokens only holds its path.
    std::ofstream(home.dir() / "spotify.json") << R"({"client_id":"talvo-demo-client"})";
  }

  // A code the accounts service hands out for `verifier` (the browser's part).
  std::string authorizationCode(const std::string& verifier) {
    service::HttpRequest request;
    // Asks for a code the way the browser would: the challenge is pkceChallenge(verifier) and the
    // state is "s". The accounts service keeps the challenge, so the later exchange passes only
    // with this same verifier.
    request.url = spotifyAuthorizeURL(build::kSpotifyAccountsOrigin, "talvo-demo-client", pkceChallenge(verifier), "s");
    // The code comes back in the 302's Location header, so the redirect must not be followed or
    // that header would be lost.
    request.followRedirects = false;
    request.timeout = 5s;
    Result<service::HttpResponse> answer = service::sharedTransport().send(request);
    EXPECT_TRUE(answer.ok()) << answer.message();
    // A failed send is already recorded by the EXPECT above; returning an empty code lets the
    // caller's exchange fail instead of reading a missing response.
    if (!answer) return {};
    EXPECT_EQ(answer->status, 302) << answer->body;
    // Passes queryValue only the part after the first '?'. If there is no Location, "?" stands in:
    // find gives 0, so substr(1) is empty and no code is found.
    return queryValue(answer->headers.get("Location")
                          .value_or("?")
                          .substr(answer->headers.get("Location").value_or("?").find('?') + 1),
                      "code");
  }

  // Connects like a finished sign-in and returns the tokens stored.
  SpotifyTokenReply connect() {
    std::string verifier = *randURLSafe(48);
    // The verifier must be the one whose challenge went into authorizationCode, or the S256 check
    // refuses the exchange.
    Result<SpotifyTokenReply> reply = tokens.exchangeCode("talvo-demo-client", authorizationCode(verifier), verifier);
    EXPECT_TRUE(reply.ok()) << reply.message();
    if (!reply) return {};
    // Stores the pair with the display name fetched using the new access token; config.current()
    // and spotifyItem read back what is written here.
    tokens.storeConnection(*reply, tokens.fetchDisplayName(reply->accessToken));
    return *reply;
  }

  size_t tokenRequests() {
    size_t count = 0;
    // Counts both code exchanges and refreshes, so tests clear the request log after connect()
    // when they want refreshes only.
    for (const Json& request : emulator.requests()) count += request["path"] == "/api/token" ? 1 : 0;
    return count;
  }

  void expireNow() {
    // An expiry equal to now makes the next ensureToken treat the stored access token as expired
    // and refresh it.
    config.update([&](LauncherConfig& c) { c.SpotifyExpiresAt = tokens.now(); });
  }

  talvo::testing::TempHome home;
  talvo::testing::FakeTokenStore tokenItem, spotifyItem;
  ConfigStore config{tokenItem, spotifyItem};
  SpotifyTokens tokens{config, build::kSpotifyAccountsOrigin, build::kSpotifyApiOrigin, home.dir() / "spotify.json"};
};

TEST_F(SpotifyTokensEmulator, ExchangesTheCodeOnlyWithItsVerifier) {
  SpotifyTokenReply reply = connect();
  EXPECT_FALSE(reply.accessToken.empty());
  EXPECT_FALSE(reply.refreshToken.empty());
  LauncherConfig stored = config.current();
  EXPECT_EQ(stored.SpotifyAccessToken, reply.accessToken);
  EXPECT_EQ(stored.SpotifyDisplayName, "Demo Listener");
  ASSERT_TRUE(spotifyItem.stored.has_value());
  EXPECT_NE(spotifyItem.stored->find(reply.refreshToken), std::string::npos) << "the pair is in the credential item";

  std::string code = authorizationCode(*randURLSafe(48));
  Result<SpotifyTokenReply> wrong = tokens.exchangeCode("talvo-demo-client", code, *randURLSafe(48));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.message(), R"(Spotify token exchange failed: HTTP 400 {"error":"invalid_grant"})");
}

TEST_F(SpotifyTokensEmulator, FiveCallersAtExpiryShareOneRefresh) {
  // With rotation on, each refresh answers with a new refresh token, which the check on
  // SpotifyRefreshToken below depends on.
  emulator.call("PUT", "/spotify", {{"rotate_refresh", true}});
  SpotifyTokenReply first = connect();
  expireNow();
  emulator.call("DELETE", "/requests");

  std::vector<std::string> got(5);
  std::vector<std::thread> callers;
  for (size_t i = 0; i < got.size(); ++i) {
    // Each thread writes only its own slot of got, so the vector needs no lock; join below makes
    // the writes visible.
    callers.emplace_back([&, i] {
      Result<std::string> token = tokens.ensureToken();
      // A failure is kept as text so it shows up in the token comparison below rather than as an
      // empty string.
      got[i] = token.ok() ? *token : "error: " + token.message();
    });
  }
  for (auto& caller : callers) caller.join();

  // Five concurrent callers but one request to /api/token: the callers waited for one refresh
  // instead of each sending their own.
  EXPECT_EQ(tokenRequests(), 1u);
  LauncherConfig now = config.current();
  EXPECT_NE(now.SpotifyAccessToken, first.accessToken);
  EXPECT_NE(now.SpotifyRefreshToken, first.refreshToken) << "the rotated refresh token is kept";
  for (const std::string& token : got) EXPECT_EQ(token, now.SpotifyAccessToken);
  // The new expiry lies more than 3000 of tokens.now()'s units ahead, so the refreshed token is
  // fresh and not expired at once.
  EXPECT_GT(now.SpotifyExpiresAt, tokens.now() + 3000);
}

TEST_F(SpotifyTokensEmulator, ARefreshWithoutNewRefreshTokenKeepsTheOldOne) {
  SpotifyTokenReply first = connect();
  expireNow();
  Result<std::string> token = tokens.ensureToken();
  ASSERT_TRUE(token.ok()) << token.message();
  EXPECT_NE(*token, first.accessToken);
  // Rotation is off here, so the refresh answer carries no refresh token and the stored one must
  // stay as it was.
  EXPECT_EQ(config.current().SpotifyRefreshToken, first.refreshToken);
}

TEST_F(SpotifyTokensEmulator, ARefusedRefreshClearsTheTokensItSent) {
  connect();
  expireNow();
  // Every request to /api/token now gets 400 invalid_grant, so the refresh triggered by the expiry
  // is refused.
  emulator.fault({{"path", "/api/token"}, {"status", 400}, {"body", R"({"error":"invalid_grant"})"}});
  Result<std::string> token = tokens.ensureToken();
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.message(), "Spotify refresh rejected — reconnect (HTTP 400)");
  LauncherConfig now = config.current();
  EXPECT_EQ(now.SpotifyAccessToken, "");
  EXPECT_EQ(now.SpotifyRefreshToken, "");
  // Expiry goes back to 0 together with both tokens, while the display name is kept.
  EXPECT_EQ(now.SpotifyExpiresAt, 0);
  EXPECT_EQ(now.SpotifyDisplayName, "Demo Listener") << "the name stays";
  EXPECT_FALSE(spotifyItem.stored.has_value()) << "the credential item went with them";

  // With both tokens cleared there is nothing to refresh with, so ensureToken reports "not
  // connected".
  Result<std::string> later = tokens.ensureToken();
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.message(), "not connected");
}

TEST_F(SpotifyTokensEmulator, ARefusedRefreshKeepsTokensOfASignInThatCameMeanwhile) {
  connect();
  expireNow();
  emulator.call("DELETE", "/requests");
  // The refusal arrives late; meanwhile the player signs in again.
  emulator.fault({{"path", "/api/token"}, {"status", 400}, {"slow", {{"delayMs", 1500}}}});
  std::thread refresh([&] {
    Result<std::string> token = tokens.ensureToken();
    EXPECT_FALSE(token.ok());
  });
  // Wait until the emulator has the refresh request (the fault then holds it).
  for (int i = 0; i < 200 && tokenRequests() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(tokenRequests(), 1u);
  SpotifyTokenReply newer{.accessToken = "newer-access", .refreshToken = "newer-refresh", .expiresIn = 3600};
  // These tokens differ from the ones the pending refresh sent, so when the late refusal arrives
  // it must leave them in place.
  tokens.storeConnection(newer, "");
  refresh.join();
  LauncherConfig now = config.current();
  EXPECT_EQ(now.SpotifyAccessToken, "newer-access");
  EXPECT_EQ(now.SpotifyRefreshToken, "newer-refresh");
}

}  // namespace
}  // namespace talvo::desktop
