// The staff console through the real transport against the services
// emulator: what each action sends, and that a missing right stops it before
// anything but the fresh account check goes out.
#include "support/server_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identity/permission_area.h"
#include "identity/sign_in.h"
#include "service/request_headers.h"
#include "tests/integration/identity/session_fixture.h"

namespace talvo::support {
namespace {

// Each test signs in through the fixture's session; the server area asks the permission area for
// rights, which tests change at the emulator between calls.
class ServerAreaTest : public identity::testing::SessionEmulatorTest {
 protected:
  void SetUp() override {
    SessionEmulatorTest::SetUp();
    // The install UUID is created before useConfigIdentity reads the identity from config;
    // TearDown removes the identity source again.
    config.ensureInstallUUID();
    service::useConfigIdentity(config);
  }
  void TearDown() override { service::setIdentitySource(nullptr); }

  // Signs the staff account in, leaves it `permissions` at the services and
  // forgets the requests made so far.
  void signInStaff(const std::vector<std::string>& permissions) {
    // Signs in, then sets the account's permissions at the emulator so the next account check
    // returns them, and clears the request log so later counts begin at zero.
    identity::LoginResult result = identity::Login(session, "staff@talvo.test", "staff-demo-pass", "", true);
    ASSERT_TRUE(result.Success) << result.ErrorMessage;
    emulator.call("POST", "/identity/account", Json{{"email", "staff@talvo.test"}, {"permissions", permissions}});
    emulator.call("DELETE", "/requests");
  }
  // The recorded requests whose path (with its query) begins with `prefix`.
  std::vector<Json> requestsUnder(const std::string& prefix) {
    std::vector<Json> found;
    for (const Json& request : emulator.requests()) {
      // rfind(prefix, 0) == 0 is a starts-with test, and the recorded path includes its query, so
      // a prefix matches any query.
      if (request["path"].get<std::string>().rfind(prefix, 0) == 0) found.push_back(request);
    }
    return found;
  }

  identity::PermissionArea permissions{session, "/nonexistent/java"};
  ServerArea server{session, permissions, nullptr};
};

TEST_F(ServerAreaTest, AMissingRightSendsOnlyTheAccountCheck) {
  // Punish and live-sync are granted, but not game.command.kick.
  signInStaff({"game.moderation.punish", "game.live-sync"});
  EXPECT_EQ(server.KickPlayer("Aldric").message(), "this action requires the game.command.kick permission");
  EXPECT_TRUE(requestsTo("/api/launcher/kick").empty()) << "a refused kick was sent";
  // The one request is the fresh /me check that loaded the account before the refusal.
  EXPECT_EQ(requestsTo("/api/launcher/me").size(), 1u);
  EXPECT_EQ(emulator.requests().size(), 1u) << emulator.requests().dump();

  // The fresh record became the session's user, so the page's gating follows.
  EXPECT_EQ(session.user().Permissions, (std::vector<std::string>{"game.moderation.punish", "game.live-sync"}));
}

TEST_F(ServerAreaTest, BanRightsAndDurationFollowTheHours) {
  // An empty error means the ban must be sent; a null duration means the body must lack
  // "duration_hours".
  struct Case {
    int64_t hours;
    std::vector<std::string> granted;
    std::string error;  // empty: sent
    Json duration;      // null: no "duration_hours"
  };
  const std::vector<std::string> punish{"game.moderation.punish"};
  const std::vector<std::string> both{"game.moderation.punish", "game.moderation.permanent-ban"};
  const std::string needsPermanent = "this action requires the game.moderation.permanent-ban permission";
  for (const Case& c : {
           // Zero or negative hours ask for a permanent ban, which needs permanent-ban as well as
           // punish and sends no duration; 24 hours needs only punish and sends 24; without punish
           // even 24 hours is refused, naming punish.
           Case{0, punish, needsPermanent, nullptr},
           Case{-3, punish, needsPermanent, nullptr},
           Case{24, punish, "", 24},
           Case{0, both, "", nullptr},
           Case{-3, both, "", nullptr},
           Case{24, {}, "this action requires the game.moderation.punish permission", nullptr},
       }) {
    SCOPED_TRACE("hours " + std::to_string(c.hours) + " with " + Json(c.granted).dump());
    // Each case resets the emulator and signs in again, so its permissions and request counts
    // stand alone.
    emulator.reset();
    signInStaff(c.granted);
    Status banned = server.BanPlayer("Brynja", "griefing", c.hours);
    std::vector<Json> sent = requestsTo("/api/launcher/ban");
    // Every case, sent or refused, makes exactly one fresh account check.
    EXPECT_EQ(requestsTo("/api/launcher/me").size(), 1u);
    if (!c.error.empty()) {
      EXPECT_EQ(banned.message(), c.error);
      EXPECT_TRUE(sent.empty()) << "a refused ban was sent";
      continue;
    }
    ASSERT_TRUE(banned.ok()) << banned.message();
    ASSERT_EQ(sent.size(), 1u);
    Json body = Json::parse(sent[0]["body"].get<std::string>());
    EXPECT_EQ(body["username"], "Brynja");
    EXPECT_EQ(body["reason"], "griefing");
    if (c.duration.is_null()) {
      EXPECT_FALSE(body.contains("duration_hours")) << body.dump();
    } else {
      EXPECT_EQ(body["duration_hours"], c.duration);
    }
  }
}

TEST_F(ServerAreaTest, ServerLogQueryIsClampedAndTheSourceCheckedFirst) {
  // Before sign-in the call fails at once with "not signed in".
  EXPECT_EQ(server.GetServerLogDelta("game", "", 0, 65536).message(), "not signed in");
  signInStaff({});
  struct Case {
    std::string cursor;
    int64_t offset;
    int64_t limit;
    std::string path;
  };
  for (const Case& c : {
           // The limit is clamped to 1024..131072 (10 becomes 1024, 500000 becomes 131072, 4096
           // stays) and a negative offset becomes 0; the cursor appears only when non-empty,
           // percent-encoded ("a b&c" to a%20b%26c), and parameters come in the order cursor,
           // limit, offset.
           Case{"", 0, 10, "/api/launcher/server-logs/game?limit=1024&offset=0"},
           Case{"", 7, 500000, "/api/launcher/server-logs/game?limit=131072&offset=7"},
           Case{"", -5, 4096, "/api/launcher/server-logs/game?limit=4096&offset=0"},
           Case{"game-1", 12, 2048, "/api/launcher/server-logs/game?cursor=game-1&limit=2048&offset=12"},
           Case{"a b&c", 0, 2048, "/api/launcher/server-logs/game?cursor=a%20b%26c&limit=2048&offset=0"},
       }) {
    SCOPED_TRACE(c.path);
    emulator.call("DELETE", "/requests");
    auto snapshot = server.GetServerLogDelta("game", c.cursor, c.offset, c.limit);
    ASSERT_TRUE(snapshot.ok()) << snapshot.message();
    std::vector<Json> sent = requestsUnder("/api/launcher/server-logs/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["path"], c.path);
  }
  emulator.call("DELETE", "/requests");
  // An unknown source is refused before any request goes out.
  EXPECT_EQ(server.GetServerLogDelta("chat", "", 0, 4096).message(), "unknown server log source: chat");
  EXPECT_TRUE(requestsUnder("/api/launcher/server-logs/").empty());

  // What the services send comes back as sent, and the next read continues it.
  emulator.call("POST", "/server/logs/login", Json{{"text", "auth ok\n"}});
  auto first = server.GetServerLogDelta("login", "", 0, 4096);
  ASSERT_TRUE(first.ok()) << first.message();
  EXPECT_EQ(first->Label, "Login server");
  EXPECT_TRUE(first->FullReset);
  emulator.call("POST", "/server/logs/login", Json{{"text", "auth failed\n"}});
  // Passing back the returned cursor and ToOffset reads only the text appended since, and not as a
  // reset.
  auto next = server.GetServerLogDelta("login", first->Cursor, first->ToOffset, 4096);
  ASSERT_TRUE(next.ok()) << next.message();
  EXPECT_EQ(next->Content, "auth failed\n");
  EXPECT_FALSE(next->FullReset);
}

TEST_F(ServerAreaTest, ReadsKickAndTheLiveSettings) {
  // Without a session the state read says "not signed in" while the kick names the missing
  // authenticated account, and neither sends anything.
  EXPECT_EQ(server.GetServerState().message(), "not signed in");
  EXPECT_EQ(server.KickPlayer("Aldric").message(), "this action requires an authenticated account");
  EXPECT_TRUE(emulator.requests().empty());
  // Kick and live-sync rights cover the reads, kick and settings calls below; the emulator reports
  // the game server up with three players.
  signInStaff({"game.command.kick", "game.live-sync"});

  auto state = server.GetServerState();
  ASSERT_TRUE(state.ok()) << state.message();
  EXPECT_TRUE(state->GameServerUp);
  EXPECT_EQ(state->OnlinePlayers, 3);
  auto stats = server.GetAdminStats();
  ASSERT_TRUE(stats.ok()) << stats.message();
  EXPECT_EQ(stats->Versions.at("launcher_next"), "3.10");

  auto kicked = server.KickPlayer("Aldric");
  ASSERT_TRUE(kicked.ok()) << kicked.message();
  EXPECT_EQ(*kicked, "Aldric was kicked.");
  // After the kick the live list holds two players, Brynja first, and kicking Aldric again is
  // refused as not online.
  auto players = server.GetLivePlayers();
  ASSERT_TRUE(players.ok()) << players.message();
  ASSERT_EQ(players->size(), 2u);
  EXPECT_EQ((*players)[0].Username, "Brynja");
  EXPECT_EQ((*players)[0].Height, 1);
  EXPECT_EQ(server.KickPlayer("Aldric").message(), "Aldric is not online");
  // A refusal with an empty "error" reads as its "message".
  emulator.fault({{"path", "/api/launcher/kick"},
                  {"status", 200},
                  {"body", {{"ok", false}, {"message", "not now"}, {"error", ""}}}});
  // The refusal arrives in a 200 answer, so ok being false is what marks it.
  EXPECT_EQ(server.KickPlayer("Brynja").message(), "not now");

  ASSERT_TRUE(server.SetMaintenance(true, "Back at six").ok());
  ASSERT_TRUE(server.BroadcastMOTD("Double XP weekend").ok());
  // The maintenance and MOTD calls change the emulator's launcher document, read back here.
  Json document = emulator.call("GET", "/launcher-document");
  EXPECT_EQ(document["maintenance"], true);
  EXPECT_EQ(document["maintenance_message"], "Back at six");
  EXPECT_EQ(document["motd"], "Double XP weekend");
}

TEST_F(ServerAreaTest, DeveloperToolsAreCheckedButNeverOpenHere) {
  // Without an account the developer-tools check fails before any request.
  EXPECT_EQ(server.OpenDeveloperTools().message(), "developer tools require an authenticated account");
  signInStaff({"game.command.kick"});
  identity::User before = session.user();
  EXPECT_EQ(server.OpenDeveloperTools().message(), "developer tools require the game.devtools permission");
  // Unlike the kick check, this refusal leaves the session's user unchanged.
  EXPECT_EQ(session.user(), before) << "the check replaced the session's user";
  emulator.call("POST", "/identity/account", Json{{"email", "staff@talvo.test"}, {"permissions", {"game.devtools"}}});
  // Granting game.devtools at the emulator is enough for the next check to pass the right, which
  // then stops at the Windows-only rule.
  EXPECT_EQ(server.OpenDeveloperTools().message(), "developer tools are only available in the Windows launcher");
  emulator.fault({{"path", "/api/launcher/me"}, {"status", 500}, {"body", {{"error", "boom"}}}});
  // A failing account check is reported with this prefix ahead of the services' text.
  EXPECT_EQ(server.OpenDeveloperTools().message().rfind("verify developer-tools access: ", 0), 0u);
}

}  // namespace
}  // namespace talvo::support
