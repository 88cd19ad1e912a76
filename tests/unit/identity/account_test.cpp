// The account area's pure parts: the revoke target check, the account
// records (nulls stay null), the permission verdict and the device report.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "identity/account_area.h"
#include "identity/account_records.h"
#include "identity/permission_area.h"
#include "service/json_decode.h"

namespace talvo::identity {
namespace {

// Every handle is made of 'h' bytes, so only its length varies. Kinds must match "browser" or
// "launcher" exactly: a capital letter or a trailing blank is refused. Handles of 32 and 128 bytes
// are accepted, and 31, 129 and 0 bytes are refused.
TEST(RevokeTarget, KindAndHandleTable) {
  struct Case {
    std::string kind;
    size_t handleBytes;
    std::string error;  // "" when accepted
  };
  const std::vector<Case> cases = {
      {"browser", 32, ""},
      {"launcher", 128, ""},
      {"Browser", 64, "invalid session kind"},
      {"launcher ", 64, "invalid session kind"},
      {"", 64, "invalid session kind"},
      {"browser", 31, "invalid session handle"},
      {"launcher", 129, "invalid session handle"},
      {"launcher", 0, "invalid session handle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + std::to_string(c.handleBytes));
    Status status = checkRevokeTarget(c.kind, std::string(c.handleBytes, 'h'));
    // Mapping an ok status to "" lets accepted and refused cases share one comparison against the
    // error column.
    EXPECT_EQ(status.ok() ? "" : status.message(), c.error);
  }
}

// A decoded record keeps null and absent apart from values. A null last_login_at becomes an empty
// optional, a missing discord key stays empty, and the unknown "extra" key is dropped.
TEST(AccountRecords, NullsStayNullAndAbsentDiscordStaysAbsent) {
  const Json answer = Json::parse(R"({
    "name": "Demo", "email": "d@talvo.test", "game_username": "D", "two_factor_enabled": true,
    "created_at": "2024-01-15T12:00:00Z", "last_login_at": null, "active_tokens": 2, "extra": 1})");
  auto info = service::decodeJSON<AccountInfo>(answer.dump());
  ASSERT_TRUE(info.ok()) << info.message();
  EXPECT_EQ(info->CreatedAt, "2024-01-15T12:00:00Z");
  EXPECT_FALSE(info->LastLoginAt.has_value());
  EXPECT_FALSE(info->Discord.has_value());
  // Re-encoding writes last_ip as null even though the input lacked it, but it leaves discord out
  // entirely when it is absent. The output is therefore not the input echoed back.
  EXPECT_EQ(Json(*info), Json::parse(R"({
    "name": "Demo", "email": "d@talvo.test", "game_username": "D", "two_factor_enabled": true,
    "created_at": "2024-01-15T12:00:00Z", "last_login_at": null, "last_ip": null, "active_tokens": 2})"));

  // A document holding only discord and last_ip still decodes, so the other keys are evidently not
  // required. The nested linked_at null survives the round trip.
  auto linked = service::decodeJSON<AccountInfo>(
      R"({"discord": {"id": "1", "username": "u", "avatar": "a", "linked_at": null}, "last_ip": "10.0.0.1"})");
  ASSERT_TRUE(linked.ok()) << linked.message();
  EXPECT_EQ(Json(*linked)["discord"], Json::parse(R"({"id": "1", "username": "u", "avatar": "a", "linked_at": null})"));
  EXPECT_EQ(Json(*linked)["last_ip"], "10.0.0.1");

  // A number where a string belongs fails the whole decode, and the message names the key in
  // quotes.
  auto wrong = service::decodeJSON<AccountInfo>(R"({"last_ip": 7})");
  ASSERT_FALSE(wrong.ok());
  EXPECT_NE(wrong.message().find("\"last_ip\" has the wrong type"), std::string::npos) << wrong.message();
}

// Session entries, unlike AccountInfo, re-encode to exactly the parsed input, nulls included. A
// default AccountSessions encodes both lists as empty arrays rather than leaving them out.
TEST(AccountRecords, SessionsKeepEveryKeyWithNulls) {
  const Json answer = Json::parse(R"({
    "browser_sessions": [{"handle": "b", "browser": null, "platform": "Linux", "ip_address": null,
                          "last_active_at": "2026-01-01T00:00:00Z"}],
    "launcher_sessions": [{"handle": "l", "name": "Talvo Launcher", "current": true, "ip_address": "127.0.0.1",
                           "last_used_at": null, "created_at": "2026-01-01T00:00:00Z", "expires_at": null}]})");
  auto sessions = service::decodeJSON<AccountSessions>(answer.dump());
  ASSERT_TRUE(sessions.ok()) << sessions.message();
  EXPECT_EQ(Json(*sessions), answer);
  EXPECT_EQ(Json(AccountSessions{}), Json::parse(R"({"browser_sessions": [], "launcher_sessions": []})"));
  // An object where an array is expected is refused.
  EXPECT_FALSE(service::decodeJSON<AccountSessions>(R"({"browser_sessions": {}})").ok());
}

TEST(PermissionVerdict, Table) {
  User staff;
  staff.Active = true;
  staff.Roles = {"server-admin"};
  staff.Permissions = {"game.moderation.punish", "game.command.kick"};
  // inactive is a copy of staff that differs only in Active, so the last case isolates the
  // activity check.
  User inactive = staff;
  inactive.Active = false;
  struct Case {
    const char* name;
    // A reference is enough here because staff and inactive outlive the loop.
    const User& user;
    std::vector<std::string> wanted;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"granted", staff, {"game.command.kick"}, ""},
      {"all of several", staff, {"game.moderation.punish", "game.command.kick"}, ""},
      {"nothing asked", staff, {}, ""},
      {"the first missing one is named",
       staff,
       {"game.moderation.punish", "game.moderation.permanent-ban", "game.devtools"},
       "this action requires the game.moderation.permanent-ban permission"},
      {"case counts", staff, {"Game.Command.Kick"}, "this action requires the Game.Command.Kick permission"},
      {"an empty name is never granted", staff, {""}, "this action requires the  permission"},
      {"an inactive account with the right", inactive, {"game.command.kick"}, "this account is not active"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Traced: for {punish, permanent-ban, devtools}, punish is held and permanent-ban is not, so
    // only permanent-ban is named and devtools is never reported. Names match exactly, so the
    // capitalised name fails, and an empty name leaves two spaces in the message. An inactive
    // account is refused for that reason even when it holds the permission.
    Status verdict = checkPermissions(c.user, c.wanted);
    EXPECT_EQ(verdict.ok() ? "" : verdict.message(), c.error);
  }
}

// The observation copies OS, time zone, CPU text and core count from the fingerprint. It writes
// ram_bytes as 0 whatever RAMBytes holds (123 here) and adds a fixed launcher_version.
TEST(DeviceObservation, CarriesTheFingerprintAndNoMemorySize) {
  SystemFingerprint print;
  print.OS = "linux/amd64";
  print.CPU = "8 cores";
  print.CPUCores = 8;
  print.RAMBytes = 123;
  print.TimeZone = "CET";
  EXPECT_EQ(deviceObservation("uuid-1", print), Json::parse(R"({
    "install_uuid": "uuid-1", "os": "linux/amd64", "timezone": "CET", "cpu_model": "8 cores",
    "cpu_cores": 8, "ram_bytes": 0, "launcher_version": "3.10"})"));
}

// The POSIX zone "EST5" has the abbreviation EST. TZ is restored, or unset if it was unset, right
// after collecting, so later tests keep their zone.
TEST(SystemFingerprintTest, CountsCoresAndNamesTheZone) {
  std::optional<std::string> previous;
  if (const char* tz = ::getenv("TZ")) previous = tz;
  ::setenv("TZ", "EST5", 1);
  // A java path that does not exist yields JRE "not installed". The existing /bin/sh at the end
  // yields the bundled-runtime text instead.
  SystemFingerprint print = collectSystemFingerprint("/nonexistent/java");
  if (previous)
    ::setenv("TZ", previous->c_str(), 1);
  else
    ::unsetenv("TZ");
  EXPECT_EQ(print.TimeZone, "EST");
  EXPECT_GT(print.CPUCores, 0);
  EXPECT_EQ(print.CPU, std::to_string(print.CPUCores) + " cores");
  EXPECT_EQ(print.JRE, "not installed");
  // Even a real collection reports RAMBytes as 0.
  EXPECT_EQ(print.RAMBytes, 0);
  // rfind from position 0 only matches at the start, so this checks that OS begins with "linux/".
  EXPECT_EQ(print.OS.rfind("linux/", 0), 0u);
  EXPECT_EQ(collectSystemFingerprint("/bin/sh").JRE, "Temurin 21 (bundled)");
}

}  // namespace
}  // namespace talvo::identity
