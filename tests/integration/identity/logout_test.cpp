// A log-out whose request is slow ends only the session it was started for:
// a sign-in that completes while it runs stays signed in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "identity/session_check.h"
#include "identity/sign_in.h"
#include "tests/integration/service/emulator_control.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::identity {
namespace {

using namespace std::chrono_literals;

class LogoutTest : public testing::EmulatorTest {
 protected:
  size_t logoutRequests() {
    size_t count = 0;
    for (const Json& request : emulator.requests()) count += request["path"] == "/api/launcher/logout";
    return count;
  }

  testing::TempHome home;
  testing::FakeTokenStore tokenItem;
  testing::FakeTokenStore spotifyItem;
  ConfigStore config{tokenItem, spotifyItem};
  SessionState session{config};
};

TEST_F(LogoutTest, ASignInDuringALogOutSurvivesIt) {
  ASSERT_TRUE(Login(session, "player@talvo.test", "player-demo-pass", "", true).Success);
  // Long enough for the second sign-in to finish inside it on a busy machine.
  emulator.fault({{"method", "POST"}, {"path", "/api/launcher/logout"}, {"slow", {{"delayMs", 5000}}}});
  std::atomic<bool> loggedOut{false};
  std::thread loggingOut([&] {
    EXPECT_TRUE(Logout(session).ok());
    loggedOut = true;
  });
  for (int i = 0; i < 500 && logoutRequests() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(logoutRequests(), 1u) << "the log-out request never reached the services";

  LoginResult newer = Login(session, "staff@talvo.test", "staff-demo-pass", "", true);
  bool raced = !loggedOut;
  loggingOut.join();
  ASSERT_TRUE(raced) << "the sign-in did not finish while the log-out ran";

  ASSERT_TRUE(newer.Success) << newer.ErrorMessage;
  EXPECT_EQ(session.user().Email, "staff@talvo.test");
  EXPECT_FALSE(session.token().empty()) << "the newer session was signed out";
  EXPECT_EQ(tokenItem.stored, session.token()) << "the newer session's token is still remembered";

  // A log-out without a race still signs out.
  EXPECT_TRUE(Logout(session).ok());
  EXPECT_EQ(session.token(), "");
  EXPECT_FALSE(tokenItem.stored.has_value());
}

}  // namespace
}  // namespace talvo::identity
