/*
 * Converts the server area's records to and from JSON. to_json writes each field under its
 * snake_case key. from_json fills a record through the json_read helpers and leaves it untouched
 * when the value is not a JSON record. LivePlayerList and KickResponse are only read, and
 * AdminStats reads its "versions" map by hand.
 */
#include "support/server_records.h"

#include <stdexcept>

#include "identity/json_read.h"

namespace talvo::support {
namespace read = identity::json_read;

void to_json(Json& json, const ServerState& state) {
  json = Json{{"game_server_up", state.GameServerUp},
              {"cache_cdn_up", state.CacheCDNUp},
              {"online_players", state.OnlinePlayers},
              {"game_uptime_s", state.GameUptimeS},
              {"fetched_at", state.FetchedAt}};
}

void from_json(const Json& json, ServerState& state) {
  if (!read::isRecord(json)) return;
  read::boolean(json, "game_server_up", state.GameServerUp);
  read::boolean(json, "cache_cdn_up", state.CacheCDNUp);
  read::int64(json, "online_players", state.OnlinePlayers);
  read::int64(json, "game_uptime_s", state.GameUptimeS);
  read::string(json, "fetched_at", state.FetchedAt);
}

void to_json(Json& json, const LivePlayer& player) {
  json = Json{{"username", player.Username},
              {"x", player.X},
              {"y", player.Y},
              {"height", player.Height},
              {"combat_level", player.CombatLevel},
              {"rank", player.Rank},
              {"authority_version", player.AuthorityVersion}};
}

void from_json(const Json& json, LivePlayer& player) {
  if (!read::isRecord(json)) return;
  read::string(json, "username", player.Username);
  read::int64(json, "x", player.X);
  read::int64(json, "y", player.Y);
  read::int64(json, "height", player.Height);
  read::int64(json, "combat_level", player.CombatLevel);
  read::string(json, "rank", player.Rank);
  read::string(json, "authority_version", player.AuthorityVersion);
}

void from_json(const Json& json, LivePlayerList& list) {
  if (!read::isRecord(json)) return;
  // Each element of "players" is read with the LivePlayer from_json above.
  read::recordList(json, "players", list.Players);
}

void to_json(Json& json, const AdminStats& stats) {
  json = Json{{"open_appeals", stats.OpenAppeals},
              {"active_bans", stats.ActiveBans},
              {"client_logs_today", stats.ClientLogsToday},
              {"permissions_count", stats.PermissionsCount},
              {"roles_count", stats.RolesCount},
              {"diagnostic_bundles", stats.DiagnosticBundles},
              {"versions", stats.Versions},
              {"fetched_at", stats.FetchedAt}};
}

void from_json(const Json& json, AdminStats& stats) {
  if (!read::isRecord(json)) return;
  read::int64(json, "open_appeals", stats.OpenAppeals);
  read::int64(json, "active_bans", stats.ActiveBans);
  read::int64(json, "client_logs_today", stats.ClientLogsToday);
  read::int64(json, "permissions_count", stats.PermissionsCount);
  read::int64(json, "roles_count", stats.RolesCount);
  read::int64(json, "diagnostic_bundles", stats.DiagnosticBundles);
  read::string(json, "fetched_at", stats.FetchedAt);
  // A missing or null "versions" leaves the map as it was; any other non-object throws.
  auto versions = json.find("versions");
  if (versions == json.end() || versions->is_null()) return;
  if (!versions->is_object()) throw std::invalid_argument("json: \"versions\" has the wrong type");
  for (const auto& [name, value] : versions->items()) {
    // A null entry is skipped, so {"launcher": "x", "cache": null} adds only "launcher" with "x";
    // a number or other non-string throws invalid_argument.
    if (value.is_null()) continue;
    if (!value.is_string()) throw std::invalid_argument("json: \"versions\" has the wrong type");
    // Assigning by name overwrites an entry already in the map under the same name.
    stats.Versions[name] = value.get<std::string>();
  }
}

void to_json(Json& json, const ServerLogSnapshot& snapshot) {
  json =
      Json{{"source", snapshot.Source},          {"label", snapshot.Label},        {"cursor", snapshot.Cursor},
           {"content", snapshot.Content},        {"size", snapshot.Size},          {"modified_at", snapshot.ModifiedAt},
           {"from_offset", snapshot.FromOffset}, {"to_offset", snapshot.ToOffset}, {"full_reset", snapshot.FullReset}};
}

void from_json(const Json& json, ServerLogSnapshot& snapshot) {
  if (!read::isRecord(json)) return;
  read::string(json, "source", snapshot.Source);
  read::string(json, "label", snapshot.Label);
  read::string(json, "cursor", snapshot.Cursor);
  read::string(json, "content", snapshot.Content);
  read::int64(json, "size", snapshot.Size);
  read::string(json, "modified_at", snapshot.ModifiedAt);
  read::int64(json, "from_offset", snapshot.FromOffset);
  read::int64(json, "to_offset", snapshot.ToOffset);
  read::boolean(json, "full_reset", snapshot.FullReset);
}

void from_json(const Json& json, KickResponse& response) {
  if (!read::isRecord(json)) return;
  read::boolean(json, "ok", response.Ok);
  read::string(json, "message", response.Message);
  read::string(json, "error", response.ErrorText);
}

}  // namespace talvo::support
