// The records of the staff server console: what the services report about
// the live game, decoded from their answers and encoded for the page with
// the same keys (every key always written).
//
// Decoding is lenient the usual way: a missing or null key keeps the zero
// value, unknown keys are ignored, a key of another type fails the decoding.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/json.h"

namespace talvo::support {

// "game_server_up", "cache_cdn_up", "online_players", "game_uptime_s",
// "fetched_at".
struct ServerState {
  bool GameServerUp = false;
  bool CacheCDNUp = false;
  int64_t OnlinePlayers = 0;
  int64_t GameUptimeS = 0;
  std::string FetchedAt;
  bool operator==(const ServerState&) const = default;
};

// "username", "x", "y", "height", "combat_level", "rank",
// "authority_version".
struct LivePlayer {
  std::string Username;
  int64_t X = 0;
  int64_t Y = 0;
  int64_t Height = 0;
  int64_t CombatLevel = 0;
  std::string Rank;
  std::string AuthorityVersion;
  bool operator==(const LivePlayer&) const = default;
};

// The live-player answer: {"players": [...]}.
struct LivePlayerList {
  std::vector<LivePlayer> Players;
};

// "open_appeals", "active_bans", "client_logs_today", "permissions_count",
// "roles_count", "diagnostic_bundles", "versions" (name to version),
// "fetched_at".
struct AdminStats {
  int64_t OpenAppeals = 0;
  int64_t ActiveBans = 0;
  int64_t ClientLogsToday = 0;
  int64_t PermissionsCount = 0;
  int64_t RolesCount = 0;
  int64_t DiagnosticBundles = 0;
  std::map<std::string, std::string> Versions;
  std::string FetchedAt;
  bool operator==(const AdminStats&) const = default;
};

// A piece of a server's log: "source", "label", "cursor" (opaque, names the
// file on the server), "content", "size", "modified_at", "from_offset",
// "to_offset", "full_reset" (the content replaces what the caller holds).
struct ServerLogSnapshot {
  std::string Source;
  std::string Label;
  std::string Cursor;
  std::string Content;
  int64_t Size = 0;
  std::string ModifiedAt;
  int64_t FromOffset = 0;
  int64_t ToOffset = 0;
  bool FullReset = false;
  bool operator==(const ServerLogSnapshot&) const = default;
};

// The kick answer: "ok", "message", "error".
struct KickResponse {
  bool Ok = false;
  std::string Message;
  std::string ErrorText;
};

void to_json(Json& json, const ServerState& state);
void from_json(const Json& json, ServerState& state);
void to_json(Json& json, const LivePlayer& player);
void from_json(const Json& json, LivePlayer& player);
void from_json(const Json& json, LivePlayerList& list);
void to_json(Json& json, const AdminStats& stats);
void from_json(const Json& json, AdminStats& stats);
void to_json(Json& json, const ServerLogSnapshot& snapshot);
void from_json(const Json& json, ServerLogSnapshot& snapshot);
void from_json(const Json& json, KickResponse& response);

}  // namespace talvo::support
