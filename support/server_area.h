// The server area: the staff console's view of the live game (state, players,
// counters, server logs), its actions (kick, ban, maintenance, message of the
// day) and the developer-tools request. Its bound methods reach the page
// through boundMethods(), which App merges into its own table; App owns one
// ServerArea for its whole life.
//
// Reads need a held token ("not signed in"). Every action first passes the
// fresh permission check (PermissionArea::requireFreshPermissions: one GET
// /me), so a right revoked at the services since sign-in stops the action
// before its request is sent. Every request runs on the calling (worker)
// thread, with the bearer token read at the start of the call and a 1 MiB
// answer limit. Any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "identity/permission_area.h"
#include "identity/session_state.h"
#include "shell/binding.h"
#include "support/server_records.h"

namespace talvo::support {

class ServerArea {
 public:
  // Opens the web view's inspector; it fails when there is none to open.
  using OpenInspector = std::function<Status()>;
  // `session` and `permissions` must outlive the area. `inspector` is used
  // only by a development build; a release build never opens one.
  ServerArea(identity::SessionState& session, identity::PermissionArea& permissions, OpenInspector inspector)
      : session_(session), permissions_(permissions), inspector_(std::move(inspector)) {}
  ServerArea(const ServerArea&) = delete;
  ServerArea& operator=(const ServerArea&) = delete;

  Result<ServerState> GetServerState();
  Result<std::vector<LivePlayer>> GetLivePlayers();
  Result<AdminStats> GetAdminStats();
  // The services' message for an accepted kick.
  Result<std::string> KickPlayer(std::string username);
  Status SetMaintenance(bool enabled, std::string message);
  Status BroadcastMOTD(std::string message);
  // Hours above 0: a timed ban; 0 or less: a permanent ban (both ban rights).
  Status BanPlayer(std::string username, std::string reason, int64_t hours);
  Result<ServerLogSnapshot> GetServerLogDelta(std::string source, std::string cursor, int64_t offset, int64_t limit);
  // Checks the account afresh (the current user stays as it was) and needs
  // "game.devtools". A development build then opens the inspector; a release
  // build answers "developer tools are only available in the Windows
  // launcher".
  Status OpenDeveloperTools();

  shell::MethodTable boundMethods();

 private:
  Result<std::string> token() const;
  // The fresh permission check, then the token for the action's request.
  Result<std::string> authorise(const std::vector<std::string>& rights);

  identity::SessionState& session_;
  identity::PermissionArea& permissions_;
  OpenInspector inspector_;
};

}  // namespace talvo::support
