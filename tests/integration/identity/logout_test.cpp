// A log-out whose request is slow ends only the session it was started for:
// a sign-in that completes while it runs stays signed in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "identity/session_check.h"
#include "identity/sign_in.h"
#include "tests/integration/identity/session_fixture.h"

namespace talvo::identity {
namespace {

using namespace std::chrono_literals;

using LogoutTest = testing::SessionEmulatorTest;

TEST_F(LogoutTest, ASignInDuringALogOutSurvivesIt) {
  ASSERT_TRUE(Login(session, "player@talvo.test", "player-demo-pass", "", true).Success);
  // Long enough for the second sign-in to finish inside it on a busy machine.
  emulator.fault({{"method", "POST"}, {"path", "/api/launcher/logout"}, {"slow", {{"delayMs", 5000}}}});
  std::atomic<bool> loggedOut{false};
  std::thread loggingOut([&] {
    EXPECT_TRUE(Logout(session).ok());
    loggedOut = true;
  });
  for (int i = 0; i < 500 && requestsTo("/api/launcher/logout").empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(requestsTo("/api/launcher/logout").size(), 1u) << "the log-out request never reached the services";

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
