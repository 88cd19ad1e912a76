/*
 * Binds the staff console's server calls to the page. Reads take the session's token and GET a
 * record. Actions go through authorise, which runs the fresh permission check and then reads the
 * token, before they POST. Each read and action request is built with identity::launcherURL and a
 * 1 MiB answer limit; reads time out after 10 seconds and actions after 15. OpenDeveloperTools
 * instead revalidates the token itself and checks one permission.
 */
#include "support/server_area.h"

#include <algorithm>
#include <chrono>

#include "build_settings.h"
#include "identity/sign_in_requests.h"
#include "service/request_operations.h"
#include "support/server_rules.h"

namespace talvo::support {
namespace {

constexpr std::chrono::seconds kServerReadTimeout{10};
constexpr std::chrono::seconds kActionTimeout{15};

template <class T>
Result<T> fetch(const std::string& path, const std::string& token) {
  return service::getJSONWithLimit<T>(identity::launcherURL(path), token, kServerReadTimeout, service::kMiB);
}

Status send(const std::string& path, const Json& body, const std::string& token) {
  return service::postJSONWithLimit(identity::launcherURL(path), body, token, kActionTimeout, service::kMiB);
}

}  // namespace

Result<std::string> ServerArea::token() const {
  std::string token = session_.token();
  // An empty token stands for no session, so nothing is sent without one.
  if (token.empty()) return Error("not signed in");
  return token;
}

Result<std::string> ServerArea::authorise(const std::vector<std::string>& rights) {
  // The permission check runs before the token is read, so the action carries the token held after
  // the check.
  if (Status allowed = permissions_.requireFreshPermissions(rights); !allowed) return allowed.error();
  // The check may have taken a while; the action goes out with the token that
  // holds now, and a sign-out meanwhile stops it.
  return token();
}

Result<ServerState> ServerArea::GetServerState() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return fetch<ServerState>("/server-state", *bearer);
}

Result<std::vector<LivePlayer>> ServerArea::GetLivePlayers() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  auto list = fetch<LivePlayerList>("/live-players", *bearer);
  if (!list) return list.error();
  // The page gets the bare list; the wrapping record exists only to read the "players" field.
  return std::move(list->Players);
}

Result<AdminStats> ServerArea::GetAdminStats() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return fetch<AdminStats>("/admin-stats", *bearer);
}

Result<std::string> ServerArea::KickPlayer(std::string username) {
  auto bearer = authorise({"game.command.kick"});
  if (!bearer) return bearer.error();
  // Posted directly rather than through send because the answer body is needed; kickOutcome turns
  // it into the result.
  auto answer = service::postJSONWithLimit<KickResponse>(identity::launcherURL("/kick"), Json{{"username", username}},
                                                         *bearer, kActionTimeout, service::kMiB);
  if (!answer) return answer.error();
  return kickOutcome(*answer);
}

Status ServerArea::SetMaintenance(bool enabled, std::string message) {
  auto bearer = authorise({"game.live-sync"});
  if (!bearer) return bearer.error();
  return send("/maintenance", Json{{"enabled", enabled}, {"message", message}}, *bearer);
}

Status ServerArea::BroadcastMOTD(std::string message) {
  auto bearer = authorise({"game.live-sync"});
  if (!bearer) return bearer.error();
  return send("/motd", Json{{"message", message}}, *bearer);
}

Status ServerArea::BanPlayer(std::string username, std::string reason, int64_t hours) {
  // The required rights depend on hours, so a permanent ban asks for different rights than a timed
  // one.
  auto bearer = authorise(banPermissions(hours));
  if (!bearer) return bearer.error();
  return send("/ban", banBody(username, reason, hours), *bearer);
}

Result<ServerLogSnapshot> ServerArea::GetServerLogDelta(std::string source, std::string cursor, int64_t offset,
                                                        int64_t limit) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // The source is checked before it is placed in the request path.
  if (Status known = checkServerLogSource(source); !known) return known.error();
  return fetch<ServerLogSnapshot>("/server-logs/" + source + "?" + serverLogQuery(cursor, offset, limit), *bearer);
}

Status ServerArea::OpenDeveloperTools() {
  std::string bearer = session_.token();
  if (bearer.empty()) return Error("developer tools require an authenticated account");
  // A check only: the session's user stays the one the sign-in gave.
  auto fresh = identity::revalidateToken(bearer);
  if (!fresh) return fresh.error().wrap("verify developer-tools access");
  const auto& granted = fresh->Permissions;
  if (std::find(granted.begin(), granted.end(), "game.devtools") == granted.end()) {
    return Error("developer tools require the game.devtools permission");
  }
  // A release build, or a development build without an inspector callback, falls through to the
  // error below.
  if (build::kDevelopmentBuild && inspector_) return inspector_();
  return Error("developer tools are only available in the Windows launcher");
}

shell::MethodTable ServerArea::boundMethods() {
  shell::MethodBinder<ServerArea> bind(*this);
  // These strings are the names the page calls; each maps to the member of the same name.
  return {
      bind("BanPlayer", &ServerArea::BanPlayer),
      bind("BroadcastMOTD", &ServerArea::BroadcastMOTD),
      bind("GetAdminStats", &ServerArea::GetAdminStats),
      bind("GetLivePlayers", &ServerArea::GetLivePlayers),
      bind("GetServerLogDelta", &ServerArea::GetServerLogDelta),
      bind("GetServerState", &ServerArea::GetServerState),
      bind("KickPlayer", &ServerArea::KickPlayer),
      bind("OpenDeveloperTools", &ServerArea::OpenDeveloperTools),
      bind("SetMaintenance", &ServerArea::SetMaintenance),
  };
}

}  // namespace talvo::support
