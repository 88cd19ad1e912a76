/*
 * Converts the account records to and from the Json type; the from_json overloads are found by the
 * library when answers are decoded and when get<T>() is called. Each from_json starts by asking
 * json_read::isRecord whether the input is acceptable. If not, it returns at once and leaves the
 * record as it was. Otherwise each key is read through a json_read helper, and the record and
 * session lists reuse the per-element overloads. Every to_json writes all of its keys, nullable
 * ones as null, except "discord", which is left out when absent.
 */
#include "identity/account_records.h"

#include "identity/json_read.h"

namespace talvo::identity {
namespace {

// An empty optional becomes JSON null rather than "", so the page can tell a missing time or
// address from an empty string.
Json nullable(const NullableString& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

void to_json(Json& json, const DiscordLink& link) {
  json = Json{
      {"id", link.ID}, {"username", link.Username}, {"avatar", link.Avatar}, {"linked_at", nullable(link.LinkedAt)}};
}

void from_json(const Json& json, DiscordLink& link) {
  // Returning early keeps the fields at their defaults, so a non-object link decodes to empty
  // strings and a null "linked_at".
  if (!json_read::isRecord(json)) return;
  json_read::string(json, "id", link.ID);
  json_read::string(json, "username", link.Username);
  json_read::string(json, "avatar", link.Avatar);
  json_read::nullableString(json, "linked_at", link.LinkedAt);
}

void to_json(Json& json, const AccountInfo& info) {
  json = Json{{"name", info.Name},
              {"email", info.Email},
              {"game_username", info.GameUsername},
              {"two_factor_enabled", info.TwoFactorEnabled},
              {"created_at", nullable(info.CreatedAt)},
              {"last_login_at", nullable(info.LastLoginAt)},
              {"last_ip", nullable(info.LastIP)},
              {"active_tokens", info.ActiveTokens}};
  // Discord is added after the initializer list because it is left out when absent rather than
  // written as null.
  if (info.Discord) json["discord"] = *info.Discord;
}

void from_json(const Json& json, AccountInfo& info) {
  if (!json_read::isRecord(json)) return;
  json_read::string(json, "name", info.Name);
  json_read::string(json, "email", info.Email);
  json_read::string(json, "game_username", info.GameUsername);
  json_read::boolean(json, "two_factor_enabled", info.TwoFactorEnabled);
  json_read::nullableString(json, "created_at", info.CreatedAt);
  json_read::nullableString(json, "last_login_at", info.LastLoginAt);
  json_read::nullableString(json, "last_ip", info.LastIP);
  json_read::int64(json, "active_tokens", info.ActiveTokens);
  // "discord" is read by hand because an absent key and a null value must both leave Discord as it
  // was. Any other value is decoded through the DiscordLink from_json above.
  auto discord = json.find("discord");
  if (discord != json.end() && !discord->is_null()) info.Discord = discord->get<DiscordLink>();
}

void to_json(Json& json, const BrowserAccountSession& session) {
  json = Json{{"handle", session.Handle},
              {"browser", nullable(session.Browser)},
              {"platform", nullable(session.Platform)},
              {"ip_address", nullable(session.IPAddress)},
              {"last_active_at", session.LastActiveAt}};
}

// "last_active_at" is a plain string, unlike the nullable fields, so a null from the services
// cannot be kept as null for this field.
void from_json(const Json& json, BrowserAccountSession& session) {
  if (!json_read::isRecord(json)) return;
  json_read::string(json, "handle", session.Handle);
  json_read::nullableString(json, "browser", session.Browser);
  json_read::nullableString(json, "platform", session.Platform);
  json_read::nullableString(json, "ip_address", session.IPAddress);
  json_read::string(json, "last_active_at", session.LastActiveAt);
}

void to_json(Json& json, const LauncherAccountSession& session) {
  json = Json{{"handle", session.Handle},
              {"name", session.Name},
              {"current", session.Current},
              {"ip_address", nullable(session.IPAddress)},
              {"last_used_at", nullable(session.LastUsedAt)},
              {"created_at", nullable(session.CreatedAt)},
              {"expires_at", nullable(session.ExpiresAt)}};
}

void from_json(const Json& json, LauncherAccountSession& session) {
  if (!json_read::isRecord(json)) return;
  json_read::string(json, "handle", session.Handle);
  json_read::string(json, "name", session.Name);
  json_read::boolean(json, "current", session.Current);
  json_read::nullableString(json, "ip_address", session.IPAddress);
  json_read::nullableString(json, "last_used_at", session.LastUsedAt);
  json_read::nullableString(json, "created_at", session.CreatedAt);
  json_read::nullableString(json, "expires_at", session.ExpiresAt);
}

void to_json(Json& json, const AccountSessions& sessions) {
  // Both lists are written even when empty, so the page always finds two arrays.
  json = Json{{"browser_sessions", sessions.Browser}, {"launcher_sessions", sessions.Launcher}};
}

void from_json(const Json& json, AccountSessions& sessions) {
  if (!json_read::isRecord(json)) return;
  // recordList decodes each element with the matching session from_json above.
  json_read::recordList(json, "browser_sessions", sessions.Browser);
  json_read::recordList(json, "launcher_sessions", sessions.Launcher);
}

}  // namespace talvo::identity
