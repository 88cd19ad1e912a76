/*
 * Tests the gate that admits a Play request. beginPlayRequest refuses while the game runs or
 * another launch is in progress, and otherwise sets launchInProgress. PlayRequestScope clears that
 * flag when it leaves scope.
 */
#include "session/play_request.h"

#include <gtest/gtest.h>

namespace talvo::session {
namespace {

TEST(PlayRequest, AdmitsOnePlayAtATimeAndNoneWhileTheGameRuns) {
  struct Case {
    bool running;
    bool launching;
    const char* error;  // nullptr: admitted
  };
  // A running game takes precedence: with both flags set, the refusal speaks of the running game.
  for (const Case& c :
       {Case{false, false, nullptr}, Case{true, false, "game is already running"},
        Case{false, true, "game launch is already in progress"}, Case{true, true, "game is already running"}}) {
    GameState game;
    game.running = c.running;
    game.launchInProgress = c.launching;
    Status begun = beginPlayRequest(game);
    if (c.error == nullptr) {
      EXPECT_TRUE(begun.ok());
      EXPECT_TRUE(game.launchInProgress.load()) << "an admitted Play holds the flag";
    } else {
      ASSERT_FALSE(begun.ok());
      EXPECT_EQ(begun.message(), c.error);
      EXPECT_EQ(game.launchInProgress.load(), c.launching) << "a refused Play leaves the flag as it was";
    }
  }
}

TEST(PlayRequest, TheScopeReleasesTheFlagSoPlayCanBePressedAgain) {
  GameState game;
  {
    ASSERT_TRUE(beginPlayRequest(game).ok());
    // Takes over the flag set by the begin call just above, so leaving this block clears it.
    PlayRequestScope scope(game);
    EXPECT_EQ(beginPlayRequest(game).message(), "game launch is already in progress");
  }
  EXPECT_FALSE(game.launchInProgress.load());
  EXPECT_TRUE(beginPlayRequest(game).ok());
  // Clears the flag set by the preceding begin, since no scope owns it here.
  finishPlayRequest(game);
}

}  // namespace
}  // namespace talvo::session
