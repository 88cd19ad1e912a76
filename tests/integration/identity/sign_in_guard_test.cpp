// Two Login calls at once: the second answers at once without a request, and
// the guard is free again when the first ends.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "identity/sign_in.h"
#include "tests/integration/identity/session_fixture.h"

namespace talvo::identity {
namespace {

using namespace std::chrono_literals;

// Adds a count of login requests to the session fixture.
class SignInGuardTest : public testing::SessionEmulatorTest {
 protected:
  size_t loginRequests() { return requestsTo("/api/launcher/login").size(); }
};

TEST_F(SignInGuardTest, ASecondLoginWhileOneRunsSendsNothing) {
  // The login answer is held for 1500 ms so the second call falls inside the first one.
  emulator.fault({{"method", "POST"}, {"path", "/api/launcher/login"}, {"slow", {{"delayMs", 1500}}}});
  std::optional<LoginResult> first;
  std::thread running([&] { first = Login(session, "player@talvo.test", "player-demo-pass", "", true); });
  // The first call holds the guard from before its request until its answer.
  for (int i = 0; i < 200 && loginRequests() == 0; ++i) std::this_thread::sleep_for(10ms);
  size_t arrived = loginRequests();
  LoginResult second = Login(session, "staff@talvo.test", "staff-demo-pass", "", true);
  running.join();

  // Checked only after join, so a failing ASSERT cannot return while the thread still writes to
  // first.
  ASSERT_EQ(arrived, 1u) << "the first request reached the services while the second call was made";
  // The refusal equals loginFailure with this text, and its JSON form puts the text under "error".
  EXPECT_EQ(second, loginFailure("already signing in…"));
  EXPECT_EQ(Json(second)["error"], "already signing in…");
  ASSERT_TRUE(first->Success) << first->ErrorMessage;
  EXPECT_EQ(first->SignedIn->Email, "player@talvo.test");
  EXPECT_EQ(loginRequests(), 1u) << "the refused call sent nothing";
  EXPECT_EQ(session.user().Email, "player@talvo.test");

  // The guard is free again once the first call has ended, so this login runs normally.
  LoginResult after = Login(session, "staff@talvo.test", "staff-demo-pass", "", true);
  EXPECT_TRUE(after.Success) << after.ErrorMessage;
  EXPECT_EQ(session.user().Email, "staff@talvo.test");
}

TEST_F(SignInGuardTest, AFailedLoginFreesTheGuardToo) {
  // The connection drops before any headers, so this login fails; the guard must still be
  // released, as the next login shows.
  emulator.fault({{"method", "POST"}, {"path", "/api/launcher/login"}, {"drop", "before-headers"}});
  LoginResult dropped = Login(session, "player@talvo.test", "player-demo-pass", "", true);
  EXPECT_FALSE(dropped.Success);
  EXPECT_FALSE(dropped.ErrorMessage.empty());
  EXPECT_EQ(session.token(), "") << "a failure changes nothing";
  EXPECT_TRUE(Login(session, "player@talvo.test", "player-demo-pass", "", true).Success);
}

}  // namespace
}  // namespace talvo::identity
