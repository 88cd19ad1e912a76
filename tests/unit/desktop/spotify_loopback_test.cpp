#include "desktop/spotify_loopback.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/config/config_store.h"
#include "desktop/spotify_tokens.h"
#include "service/dev_routing.h"
#include "service/transport.h"
#include "tests/support/foreign_user.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::desktop {
namespace {

using namespace std::chrono_literals;

// Shared between the test thread and the listener's thread.
struct Served {
  std::atomic<int> calls{0};
  std::string lastQuery;  // written on the listener's thread before calls goes up
};

// Port 0 lets the system pick a free port, read back through port(); the 60 s lifetime outlasts
// each test, so the end seen in the first test comes from the linger.
Result<std::unique_ptr<SpotifyLoopback>> startOn(uint16_t port, Served& served, std::chrono::milliseconds linger = 5s) {
  return SpotifyLoopback::start(
      {.port = port, .path = "/spotify-callback", .lifetime = 60s, .linger = linger},
      [&served](const std::string& query) {
        served.lastQuery = query;
        ++served.calls;
        shell::HttpResponse page;
        page.headers.set("Content-Type", "text/html; charset=utf-8");
        page.body = "<p>done</p>";
        return page;
      },
      nullptr);
}

Result<service::HttpResponse> get(uint16_t port, const std::string& target) {
  // One Transport is reused by every call in every test.
  static service::Transport transport;
  service::HttpRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(port) + target;
  request.timeout = 5s;
  return transport.send(request);
}

TEST(SpotifyLoopback, ServesTheCallbackPathOnlyThenEndsSoonAfter) {
  Served served;
  // A 300 ms linger keeps the wait for the listener to end short.
  auto listener = startOn(0, served, 300ms);
  ASSERT_TRUE(listener.ok()) << listener.message();
  uint16_t port = (*listener)->port();
  ASSERT_GT(port, 0);

  // Any other path gets 404 and does not reach the handler.
  auto other = get(port, "/elsewhere?code=x");
  ASSERT_TRUE(other.ok()) << other.message();
  EXPECT_EQ(other->status, 404);
  EXPECT_EQ(served.calls, 0);

  auto page = get(port, "/spotify-callback?code=abc&state=xyz");
  ASSERT_TRUE(page.ok()) << page.message();
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->headers.get("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->body, "<p>done</p>");
  EXPECT_EQ(served.calls, 1);
  EXPECT_EQ(served.lastQuery, "code=abc&state=xyz");

  // The linger after the first answer ends the listener by itself.
  for (int i = 0; i < 100 && !(*listener)->ended(); ++i) std::this_thread::sleep_for(50ms);
  // The loop above allows up to 100 polls of 50 ms, 5 s in all, well beyond the 300 ms linger.
  EXPECT_TRUE((*listener)->ended());
  // Once ended the port is closed, so even the callback path fails to connect.
  EXPECT_FALSE(get(port, "/spotify-callback").ok()) << "the port is closed";
}

TEST(SpotifyLoopback, ATakenPortFailsTheStart) {
  Served served;
  auto first = startOn(0, served);
  ASSERT_TRUE(first.ok());
  uint16_t port = (*first)->port();
  auto second = startOn(port, served);
  ASSERT_FALSE(second.ok());
  // The message must begin with the listen address and a colon; rfind at position 0 tests for that
  // prefix.
  EXPECT_EQ(second.message().rfind("listen on 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u) << second.message();
  // Once the first is gone the port can be bound again at once.
  first->reset();
  // Binding the same port right after reset shows the first listener released it when destroyed.
  EXPECT_TRUE(startOn(port, served).ok());
}

TEST(SpotifyLoopback, ClosesConnectionsOfOtherUsersUnread) {
  // Needs the means to run a process as another user and is skipped without it.
  if (!testing::canActAsAnotherUser()) GTEST_SKIP() << testing::kNeedsRoot;
  Served served;
  auto listener = startOn(0, served);
  ASSERT_TRUE(listener.ok());
  testing::ForeignProcess stranger(testing::foreignClient(
      (*listener)->port(), "GET /spotify-callback?code=x&state=y HTTP/1.1\\r\\nHost: a\\r\\n\\r\\n"));
  ASSERT_TRUE(stranger.started());
  // It prints whatever it was answered until the listener closes on it (its
  // shell may also die writing to the closed socket): never an HTTP answer.
  std::string heard;
  // Collects at most five lines, stopping early once the client reports closed.
  for (int i = 0; i < 5; ++i) {
    std::string line = stranger.readLine();
    heard += line + "\n";
    if (line == "closed") break;
  }
  EXPECT_EQ(heard.find("HTTP/"), std::string::npos) << heard;
  EXPECT_EQ(served.calls, 0);
  // The same user's request still works.
  auto page = get((*listener)->port(), "/spotify-callback?code=x");
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(served.calls, 1);
}

// The token checks that need no request.
TEST(SpotifyEnsureToken, UsesTheStoredTokenUntil30SecondsBeforeExpiry) {
  testing::TempHome home;
  testing::FakeTokenStore tokenItem, spotifyItem;
  ConfigStore config{tokenItem, spotifyItem};
  // A fixed clock makes expiry exact: each case sets SpotifyExpiresAt to now plus ahead seconds.
  const int64_t now = 1'800'000'000;
  // No client id file: an attempted refresh says so without any request.
  SpotifyTokens tokens(config, "https://accounts.invalid", "https://api.invalid", home.dir() / "none.json",
                       [now] { return now; });

  // With no tokens stored the answer is not connected.
  Result<std::string> none = tokens.ensureToken();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.message(), "not connected");

  struct Case {
    int64_t ahead;
    const char* refresh;
    const char* outcome;  // the token, or the error
  };
  // The stored token is used only while more than 30 s remain: 31 returns A, while 30, 29 and an
  // expired -5 need a refresh. A refresh first needs a refresh token, then the client id, which
  // none.json lacks, so no request is sent; 3600 s with no refresh token still returns A because
  // no refresh is needed.
  for (const Case& c : {Case{31, "R", "A"}, Case{3600, "", "A"}, Case{30, "R", "Spotify client_id missing"},
                        Case{29, "R", "Spotify client_id missing"}, Case{-5, "R", "Spotify client_id missing"},
                        Case{29, "", "no refresh token — reconnect Spotify"}}) {
    config.update([&](LauncherConfig& cfg) {
      cfg.SpotifyAccessToken = "A";
      cfg.SpotifyRefreshToken = c.refresh;
      cfg.SpotifyExpiresAt = now + c.ahead;
    });
    Result<std::string> token = tokens.ensureToken();
    EXPECT_EQ(token.ok() ? *token : token.message(), c.outcome) << c.ahead << " s ahead";
  }
}

}  // namespace
}  // namespace talvo::desktop
