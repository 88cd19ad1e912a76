// App's Play, Stop and purge methods against the game state, and the client
// bridge that start-up opens with App's session and window behind it.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/config/launcher_log.h"
#include "tests/unit/app/app_fixture.h"
#include "tests/unit/session/bridge_client.h"

namespace talvo {
namespace {

using testing::BridgeClient;

using AppPlayTest = testing::AppFixture;

// Each refusal is checked by its exact text. The first case also proves that a refused Play leaves
// launchInProgress set, so the Play already preparing keeps its guard. The second case clears that
// flag before setting running, so only the running check can answer.
TEST_F(AppPlayTest, PlayIsRefusedWhileAnotherPlayPreparesOrTheGameRuns) {
  game.launchInProgress = true;
  EXPECT_EQ(app.PlayGame().message(), "game launch is already in progress");
  EXPECT_TRUE(game.launchInProgress.load()) << "the refused Play must not end the other one";
  game.launchInProgress = false;
  game.running = true;
  EXPECT_EQ(app.PlayGame().message(), "game is already running");
  EXPECT_TRUE(app.IsGameRunning());
  EXPECT_FALSE(game.launchInProgress.load());
}

// With running false from the fixture, Stop has nothing to end and must still report success
// rather than an error.
TEST_F(AppPlayTest, StopWithoutAGameSucceeds) {
  EXPECT_FALSE(app.IsGameRunning());
  EXPECT_TRUE(app.StopGame().ok());
}

TEST_F(AppPlayTest, PurgesStayAwayFromARunningGameAndAPreparingPlay) {
  // "jar" is three bytes, which is the BytesFreed the jar purge must report at the end.
  testing::writeFile(home.root() / "Talvo.jar", "jar");
  testing::writeFile(home.root() / "game" / "main_file_cache.dat", "cache");
  game.running = true;
  EXPECT_EQ(app.PurgeClientJar().Error, "game is running — close the client first (JVM holds Talvo.jar open)");
  EXPECT_EQ(app.PurgeClientCache().Error,
            "game is running — close the client first (purge locks main_file_cache.dat on Windows)");
  game.running = false;
  game.launchInProgress = true;
  // Both purges must give one shared refusal text while a Play prepares, and OK must be false for
  // each.
  for (const auto& result : {app.PurgeClientJar(), app.PurgeClientCache()}) {
    EXPECT_FALSE(result.OK);
    EXPECT_EQ(result.Error, "game launch is in progress — wait for Play to finish before purging");
  }
  // Neither refusal, whether for a running game or a preparing Play, may have removed a file.
  EXPECT_TRUE(std::filesystem::exists(home.root() / "Talvo.jar"));
  EXPECT_TRUE(std::filesystem::exists(home.root() / "game" / "main_file_cache.dat"));

  game.launchInProgress = false;
  install::PurgeResult jar = app.PurgeClientJar();
  EXPECT_TRUE(jar.OK);
  // The jar purge reports the jar file itself, while the cache purge reports the whole game
  // directory and counts the files it removed: one written file gives 1.
  EXPECT_EQ(jar.Path, (home.root() / "Talvo.jar").string());
  EXPECT_EQ(jar.BytesFreed, 3);
  install::PurgeResult cache = app.PurgeClientCache();
  EXPECT_TRUE(cache.OK);
  EXPECT_EQ(cache.Path, (home.root() / "game").string());
  EXPECT_EQ(cache.FilesRemoved, 1);
}

TEST_F(AppPlayTest, StartUpOpensTheBridgeWhichAnswersForTheSignedInUserThroughTheWindow) {
  app.startup(context);
  int port = app.bridge().port();
  // A positive port means the bridge is listening, and the launcher log must name that same
  // loopback port.
  ASSERT_GT(port, 0);
  EXPECT_NE(testing::readFile(logPath()).value_or("").find("ipc: listening on 127.0.0.1:" + std::to_string(port)),
            std::string::npos);

  identity::User player;
  player.ID = 1001;
  // Only after a sign-in does the bridge give launch credentials. Their token is what the hello
  // line must carry for the bridge to answer with the signed-in user's ID 1001.
  app.session().signIn({.token = "bearer-1", .user = player});
  auto credentials = app.bridge().launchCredentials();
  ASSERT_TRUE(credentials.has_value());
  BridgeClient client(port);
  ASSERT_TRUE(client.connected());
  // Messages are one JSON object per line, so each send ends with a newline.
  client.send(R"({"type":"hello","token":")" + credentials->token +
              R"(","session_uuid":"s-1"})"
              "\n");
  EXPECT_EQ(Json::parse(client.readLine()), (Json{{"type", "hello-ok"}, {"user_id", 1001}}));
  client.send(R"({"type":"log","level":"warn","msg":"hi"})"
              "\n");
  // Events reach the window from the bridge's own thread, so poll up to 500 × 10 ms, about five
  // seconds, until both have arrived.
  for (int i = 0; i < 500 && context.events().size() < 2; ++i) ::usleep(10000);
  auto events = context.events();
  ASSERT_GE(events.size(), 2u);
  // The connected status must come before the forwarded log line, and the hello's session_uuid
  // must be kept by the bridge.
  EXPECT_EQ(events[0], (std::pair<std::string, Json>{"ipc:status", Json{{"connected", true}}}));
  EXPECT_EQ(events[1].first, "ipc:log");
  EXPECT_EQ(events[1].second["msg"], "hi");
  EXPECT_EQ(app.bridge().sessionUUID(), "s-1");
  // Signed out, the flush at the stream's end sends nothing: no request to the
  // services may still be running on its own thread when the test ends.
  EXPECT_TRUE(app.session().signOutIf("bearer-1"));
}

}  // namespace
}  // namespace talvo
