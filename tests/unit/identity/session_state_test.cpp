// The session state: token and user change together, saves follow every
// change, an old token's check never signs out a newer sign-in, and the
// sign-in guard admits one at a time.
#include "identity/session_state.h"

#include <gtest/gtest.h>

#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::identity {
namespace {

using testing::FakeTokenStore;
using testing::TempHome;

// Two different tokens of the same shape, 44 characters each.
const std::string kFirst = "tok_" + std::string(40, 'a');
const std::string kSecond = "tok_" + std::string(40, 'b');

// A minimal active user; the checks below compare whole User values.
User named(int64_t id, std::string email) {
  User user;
  user.ID = id;
  user.Email = std::move(email);
  user.Active = true;
  return user;
}

class SessionStateTest : public ::testing::Test {
 protected:
  TempHome home;
  FakeTokenStore tokenItem;
  FakeTokenStore spotifyItem;
  // The config store is given both fake credential stores, and the session the config store;
  // members are built in declaration order, so config must come before session.
  ConfigStore config{tokenItem, spotifyItem};
  SessionState session{config};
};

TEST_F(SessionStateTest, SignInSetsOnlyTheGivenFieldsAndSaves) {
  config.update([](LauncherConfig& c) {
    c.Username = "kept@talvo.test";
    c.RememberMe = true;
    c.VerifySession = "kept-session";
  });
  // After the token and the user come the user name, remember-me and verify session; each nullopt
  // leaves that saved field as it was.
  session.signIn({kFirst, named(7, "a@talvo.test"), std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(session.snapshot().token, kFirst);
  EXPECT_EQ(session.user(), named(7, "a@talvo.test"));
  EXPECT_EQ(config.current().Username, "kept@talvo.test");
  EXPECT_EQ(config.current().VerifySession, "kept-session");
  // RememberMe is still true from the update above, so signing in writes the token to the first
  // credential store.
  EXPECT_EQ(tokenItem.stored, kFirst) << "remember-me on: the token reaches the credential store";

  // RememberMe false removes the kept token, and an empty verify session clears that field.
  session.signIn({kSecond, named(8, "b@talvo.test"), "b@talvo.test", false, ""});
  EXPECT_EQ(config.current().Username, "b@talvo.test");
  EXPECT_FALSE(config.current().RememberMe);
  EXPECT_EQ(config.current().VerifySession, "");
  EXPECT_EQ(tokenItem.stored, std::nullopt) << "remember-me off: nothing is kept";
  EXPECT_EQ(session.token(), kSecond);
}

TEST_F(SessionStateTest, SignOutClearsTokenSessionAndUserAndDeletesTheStoredToken) {
  session.signIn({kFirst, named(7, "a@talvo.test"), "a@talvo.test", true, "verified"});
  // signOutIf only acts, and only returns true, when the given token is the current one.
  EXPECT_TRUE(session.signOutIf(kFirst));
  EXPECT_EQ(session.token(), "");
  EXPECT_EQ(session.user(), User{});
  EXPECT_EQ(config.current().VerifySession, "");
  // Sign-out keeps the user name.
  EXPECT_EQ(config.current().Username, "a@talvo.test") << "the name still prefills the form";
  EXPECT_EQ(tokenItem.stored, std::nullopt);
  EXPECT_EQ(tokenItem.calls.back(), "delete");
}

TEST_F(SessionStateTest, AnOldTokensFailureOrSignOutDoesNotClearANewerSignIn) {
  session.signIn({kSecond, named(8, "b@talvo.test"), std::nullopt, std::nullopt, "verified"});
  // The number of store calls so far, used to prove that the refused calls below save nothing.
  size_t saves = tokenItem.calls.size();
  // All three calls name kFirst while kSecond is current, so each returns false and changes
  // nothing.
  EXPECT_FALSE(session.signOutIf(kFirst));
  EXPECT_EQ(config.current().VerifySession, "verified");
  EXPECT_FALSE(session.clearTokenIf(kFirst));
  EXPECT_FALSE(session.setUserIf(kFirst, named(7, "a@talvo.test")));
  EXPECT_EQ(session.token(), kSecond);
  EXPECT_EQ(session.user().ID, 8);
  EXPECT_EQ(tokenItem.calls.size(), saves) << "nothing changed, nothing saved";

  EXPECT_TRUE(session.setUserIf(kSecond, named(9, "fresh@talvo.test")));
  // clearTokenIf drops the token and the stored copy but, unlike signOutIf, keeps the user.
  EXPECT_TRUE(session.clearTokenIf(kSecond));
  EXPECT_EQ(session.token(), "");
  EXPECT_EQ(session.user().ID, 9) << "a failed check keeps the user record";
  EXPECT_EQ(tokenItem.stored, std::nullopt);
}

TEST_F(SessionStateTest, TheSignInGuardAdmitsOneAtATime) {
  {
    // A guard claims the single sign-in slot for the length of its scope.
    SignInGuard first(session);
    ASSERT_TRUE(first.engaged());
    // A second guard while the first is alive is refused at once, with engaged() false, rather
    // than waiting.
    SignInGuard second(session);
    EXPECT_FALSE(second.engaged());
  }
  SignInGuard after(session);
  EXPECT_TRUE(after.engaged()) << "the guard is free again once the first scope ended";
}

TEST(PendingPlayToken, TakingEmptiesIt) {
  // The pending token holds one value, so the second set replaces the first.
  setPendingPlayToken("one");
  setPendingPlayToken("two");
  EXPECT_EQ(takePendingPlayToken(), "two");
  EXPECT_EQ(takePendingPlayToken(), "");
}

}  // namespace
}  // namespace talvo::identity
