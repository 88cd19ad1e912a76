// The account, permission and device areas through the real transport
// against the services emulator: what is sent, what is refused before
// sending, and what changes locally.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <string>
#include <vector>

#include "identity/account_area.h"
#include "identity/permission_area.h"
#include "identity/sign_in.h"
#include "service/request_headers.h"
#include "tests/integration/identity/session_fixture.h"

namespace talvo::identity {
namespace {

// What an authenticator app shows for a base32 secret now (30-second steps,
// six digits, HMAC-SHA-1), so the test enrols the way a user does.
std::string authenticatorCode(const std::string& secret) {
  // Base32 alphabet: a character's index in this string is its 5-bit value.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string key;
  unsigned value = 0;
  int bits = 0;
  for (char c : secret) {
    value = (value << 5) | static_cast<unsigned>(alphabet.find(c));
    bits += 5;
    if (bits >= 8) {
      // Once 8 or more bits are pending, the top 8 become a key byte. After two characters, bits
      // is 10; bits 9 to 2 are emitted and 2 remain. A 32-character secret gives 160 bits, which
      // is 20 bytes.
      key.push_back(static_cast<char>((value >> (bits - 8)) & 0xff));
      bits -= 8;
    }
  }
  // The time step is whole Unix seconds divided by 30, so the code changes every 30 seconds.
  auto step = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() /
      30);
  unsigned char counter[8];
  // Writes the step as an 8-byte big-endian counter, lowest byte at index 7, shifting the step
  // right by 8 bits each round.
  for (int i = 7; i >= 0; --i, step >>= 8) counter[i] = static_cast<unsigned char>(step & 0xff);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), counter, sizeof counter, digest, &length);
  // The low 4 bits of the last digest byte choose an offset from 0 to 15. With SHA-1's 20-byte
  // digest, offset+3 is at most 18 and stays inside it.
  int offset = digest[length - 1] & 0x0f;
  // The top bit is masked off, so the four bytes form a 31-bit number.
  uint32_t number =
      ((digest[offset] & 0x7fu) << 24) | (digest[offset + 1] << 16) | (digest[offset + 2] << 8) | digest[offset + 3];
  std::string code = std::to_string(number % 1000000);
  // Keeps the last six decimal digits and pads with zeros on the left, so 4217 becomes "004217".
  return std::string(6 - code.size(), '0') + code;
}

class AccountAreaTest : public testing::SessionEmulatorTest {
 protected:
  void SetUp() override {
    SessionEmulatorTest::SetUp();
    // The install UUID is created and the transport takes its identity from this config. TearDown
    // unsets that source because this fixture's config is destroyed after the test.
    config.ensureInstallUUID();
    service::useConfigIdentity(config);
  }
  void TearDown() override { service::setIdentitySource(nullptr); }

  void signIn(const std::string& email, const std::string& password) {
    LoginResult result = Login(session, email, password, "", true);
    ASSERT_TRUE(result.Success) << result.ErrorMessage;
  }
  AccountArea account{session};
  PermissionArea permissions{session, "/nonexistent/java"};
};

TEST_F(AccountAreaTest, RevokeChecksKindAndHandleBeforeSending) {
  // Before sign-in the call stops at "not signed in", even for a kind and handle that could be
  // sent.
  EXPECT_EQ(account.RevokeAccountSession("browser", std::string(40, 'a')).message(), "not signed in");
  signIn("player@talvo.test", "player-demo-pass");
  // The kind is matched with case: "Browser" is refused as a kind.
  EXPECT_EQ(account.RevokeAccountSession("Browser", std::string(64, 'a')).message(), "invalid session kind");
  // A 31-character handle is refused as a handle before anything is sent.
  EXPECT_EQ(account.RevokeAccountSession("browser", std::string(31, 'a')).message(), "invalid session handle");
  // None of the refused calls above reached the services.
  EXPECT_TRUE(requestsTo("/api/launcher/account/sessions/revoke").empty()) << "a refused revoke was sent";
  // A 128-byte handle is sent; the services know no such session.
  EXPECT_EQ(account.RevokeAccountSession("launcher", std::string(128, 'a')).message(), "session not found");
  ASSERT_EQ(requestsTo("/api/launcher/account/sessions/revoke").size(), 1u);

  // After sign-in the emulator lists one launcher session, marked Current because it is this one,
  // and one browser session.
  auto sessions = account.GetAccountSessions();
  ASSERT_TRUE(sessions.ok()) << sessions.message();
  ASSERT_EQ(sessions->Launcher.size(), 1u);
  EXPECT_TRUE(sessions->Launcher[0].Current);
  ASSERT_EQ(sessions->Browser.size(), 1u);
  // Revoking the browser session by the handle the services gave out removes it from the next
  // listing.
  ASSERT_TRUE(account.RevokeAccountSession("browser", sessions->Browser[0].Handle).ok());
  EXPECT_TRUE(account.GetAccountSessions()->Browser.empty());
}

TEST_F(AccountAreaTest, PasswordAndConfirmationMessages) {
  signIn("player@talvo.test", "player-demo-pass");
  // A wrong current password is answered with the same message a failed sign-in uses.
  EXPECT_EQ(account.ChangePassword("wrong", "abcdefgh1", "abcdefgh1").message(),
            "Email or password is incorrect — double-check and try again.");
  EXPECT_EQ(account.ChangePassword("player-demo-pass", "abcdefgh1", "abcdefgh2").message(),
            "The new password and its confirmation differ.");
  // An HTTP 200 whose body says ok:false still counts as a failure. The same call right after
  // succeeds, so this fault covers only that one request.
  emulator.fault({{"path", "/api/launcher/account/change-password"}, {"status", 200}, {"body", {{"ok", false}}}});
  EXPECT_EQ(account.ChangePassword("player-demo-pass", "abcdefgh1", "abcdefgh1").message(), "Password change failed.");
  auto changed = account.ChangePassword("player-demo-pass", "abcdefgh1", "abcdefgh1");
  ASSERT_TRUE(changed.ok()) << changed.message();
  EXPECT_EQ(*changed, "Password changed.");
  // Changing the password leaves this session's token in place.
  EXPECT_FALSE(session.token().empty()) << "a password change keeps this session";

  // With both message and error empty, the refusal falls back to "invalid code".
  emulator.fault({{"path", "/api/launcher/2fa/confirm"},
                  {"status", 200},
                  {"body", {{"ok", false}, {"message", ""}, {"error", ""}}}});
  EXPECT_EQ(account.TwoFactorConfirm("123456").message(), "invalid code");
}

TEST_F(AccountAreaTest, EnrolsAnAuthenticatorAndTheNextSignInAsksForIt) {
  signIn("player@talvo.test", "player-demo-pass");
  auto enabled = account.TwoFactorEnable();
  ASSERT_TRUE(enabled.ok()) << enabled.message();
  EXPECT_EQ((*enabled)["ok"], true) << "the answer comes back unchanged";
  auto qr = account.TwoFactorQRCode();
  ASSERT_TRUE(qr.ok()) << qr.message();
  EXPECT_EQ((*qr)["svg"].get<std::string>().rfind("<svg", 0), 0u);
  auto secret = account.TwoFactorSecret();
  ASSERT_TRUE(secret.ok()) << secret.message();
  // 32 base32 characters decode to 20 key bytes in authenticatorCode.
  ASSERT_EQ(secret->size(), 32u);

  auto codes = account.TwoFactorConfirm(authenticatorCode(*secret));
  ASSERT_TRUE(codes.ok()) << codes.message();
  // Confirming returns eight recovery codes, and fetching them again gives the same list.
  EXPECT_EQ(codes->size(), 8u);
  auto again = account.TwoFactorRecoveryCodes();
  ASSERT_TRUE(again.ok()) << again.message();
  EXPECT_EQ(*again, *codes);
  EXPECT_TRUE(account.GetAccount()->TwoFactorEnabled);

  // Success is false and the answer asks for a second factor, naming the authenticator and giving
  // a challenge. The earlier session still carries the disable calls below.
  LoginResult next = Login(session, "player@talvo.test", "player-demo-pass", "", true);
  EXPECT_FALSE(next.Success);
  EXPECT_TRUE(next.NeedsTwoFA);
  EXPECT_TRUE(next.Methods.Authenticator);
  EXPECT_FALSE(next.Challenge.empty());

  // Unlike ChangePassword, a wrong password here comes back as the services' raw error text.
  EXPECT_EQ(account.TwoFactorDisable("wrong").message(), "invalid_credentials");
  EXPECT_TRUE(account.TwoFactorDisable("player-demo-pass").ok());
  EXPECT_TRUE(Login(session, "player@talvo.test", "player-demo-pass", "", true).Success);
}

TEST_F(AccountAreaTest, LogoutAllSignsOutOnlyWhenTheServicesAgreed) {
  // Signed out, LogoutAll succeeds without sending anything.
  EXPECT_TRUE(account.LogoutAll().ok()) << "signed out: nothing to do";
  EXPECT_TRUE(requestsTo("/api/launcher/account/logout-all").empty());

  signIn("player@talvo.test", "player-demo-pass");
  std::string token = session.token();
  // A 503 means the services did not agree, so the token, the kept credential and the user all
  // stay.
  emulator.fault({{"path", "/api/launcher/account/logout-all"}, {"status", 503}});
  EXPECT_FALSE(account.LogoutAll().ok());
  EXPECT_EQ(session.token(), token) << "a refused sign-out everywhere changes nothing here";
  EXPECT_EQ(tokenItem.stored, token);
  EXPECT_EQ(session.user().Email, "player@talvo.test");

  // The fault answered only once, so this attempt reaches the services and clears everything
  // locally.
  ASSERT_TRUE(account.LogoutAll().ok());
  EXPECT_EQ(session.token(), "");
  EXPECT_FALSE(tokenItem.stored.has_value()) << "the kept credential is gone";
  EXPECT_EQ(session.user(), User{});
  EXPECT_EQ(account.GetAccount().message(), "not signed in");
}

TEST_F(AccountAreaTest, FreshPermissionsAskTheServicesEveryTime) {
  // Without a session the check is refused before asking the services.
  EXPECT_EQ(permissions.requireFreshPermissions({"game.command.kick"}).message(),
            "this action requires an authenticated account");
  signIn("staff@talvo.test", "staff-demo-pass");
  ASSERT_TRUE(permissions.requireFreshPermissions({"game.moderation.punish", "game.moderation.permanent-ban"}).ok());

  // Changes the staff account on the emulator's side: permanent-ban is dropped and kick is added.
  emulator.call("POST", "/identity/account",
                {{"email", "staff@talvo.test"}, {"permissions", {"game.moderation.punish", "game.command.kick"}}});
  // The permission check fetches /api/launcher/me each time, so the count must rise by exactly
  // one.
  size_t before = requestsTo("/api/launcher/me").size();
  EXPECT_EQ(permissions.requireFreshPermissions({"game.moderation.punish", "game.moderation.permanent-ban"}).message(),
            "this action requires the game.moderation.permanent-ban permission");
  EXPECT_EQ(requestsTo("/api/launcher/me").size(), before + 1) << "the check asked the services";
  // The session's user takes its permissions from that fresh answer.
  EXPECT_EQ(session.user().Permissions, (std::vector<std::string>{"game.moderation.punish", "game.command.kick"}));

  emulator.call("POST", "/identity/account", {{"email", "staff@talvo.test"}, {"active", false}});
  EXPECT_EQ(permissions.requireFreshPermissions({"game.command.kick"}).message(), "this account is not active");

  emulator.fault({{"path", "/api/launcher/me"}, {"status", 503}, {"body", {{"error", "maintenance"}}}});
  // The error field of the 503 body is appended to the message, and the token is kept.
  EXPECT_EQ(permissions.requireFreshPermissions({"game.command.kick"}).message(), "verify action access: maintenance");
  EXPECT_FALSE(session.token().empty()) << "a failed check keeps the token";
}

TEST_F(AccountAreaTest, ObservesOnceAndLaterRequestsCarryTheHash) {
  auto hash = permissions.ObserveDevice();
  ASSERT_TRUE(hash.ok()) << hash.message();
  EXPECT_EQ(hash->rfind("dev_", 0), 0u);
  auto again = permissions.ObserveDevice();
  ASSERT_TRUE(again.ok()) << again.message();
  // The second call returns the stored hash without sending another report.
  EXPECT_EQ(*again, *hash);
  std::vector<Json> reports = requestsTo("/api/launcher/observe");
  ASSERT_EQ(reports.size(), 1u) << "the second call sent another report";
  Json report = Json::parse(reports[0]["body"].get<std::string>());
  EXPECT_EQ(report["install_uuid"], config.current().InstallUUID);
  EXPECT_EQ(report["ram_bytes"], 0);
  EXPECT_EQ(report["launcher_version"], "3.10");
  // The report is sent signed out, so it carries no authorization header.
  EXPECT_FALSE(reports[0]["headers"].contains("authorization"));

  signIn("player@talvo.test", "player-demo-pass");
  std::vector<Json> logins = requestsTo("/api/launcher/login");
  ASSERT_EQ(logins.size(), 1u);
  // Once a hash is stored, the login request carries it in x-device-hash.
  EXPECT_EQ(logins[0]["headers"]["x-device-hash"], *hash);
}

TEST_F(AccountAreaTest, RefusesADeviceHashThatWouldBreakEveryRequest) {
  // A hash with a line break would split the header it is sent in. The other two are one of 129
  // characters and one with a space.
  for (const std::string& bad : {std::string("dev\r\nX-Evil: 1"), std::string(129, 'a'), std::string("with space")}) {
    SCOPED_TRACE(bad);
    emulator.fault({{"path", "/api/launcher/observe"}, {"status", 200}, {"body", {{"device_hash", bad}}}});
    EXPECT_EQ(permissions.ObserveDevice().message(), "observe: invalid device hash");
    // A refused hash is not stored, so later requests go without one.
    EXPECT_EQ(config.current().DeviceHash, "");
  }
  signIn("player@talvo.test", "player-demo-pass");
  std::vector<Json> logins = requestsTo("/api/launcher/login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_FALSE(logins[0]["headers"].contains("x-device-hash"));
  // The next report asks again and keeps a good answer.
  ASSERT_TRUE(permissions.ObserveDevice().ok());
  // The hash stored here comes from the emulator's normal answer, since the faults above applied
  // to earlier calls.
  EXPECT_EQ(config.current().DeviceHash.rfind("dev_", 0), 0u);
}

}  // namespace
}  // namespace talvo::identity
