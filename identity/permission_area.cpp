/*
 * Fresh permission checks and the one-time device report. requireFreshPermissions asks the
 * services for the token's user again before checking, and ObserveDevice stores the returned hash
 * so later calls answer without a request.
 */
#include "identity/permission_area.h"

#include <algorithm>

#include "app/config/version.h"
#include "identity/json_read.h"
#include "identity/sign_in_requests.h"
#include "service/request_headers.h"
#include "service/request_operations.h"

namespace talvo::identity {
namespace {

struct ObserveResponse {
  std::string DeviceHash;
};

// A null body leaves the hash empty, which ObserveDevice treats as no hash assigned.
void from_json(const Json& json, ObserveResponse& response) {
  if (json_read::isRecord(json)) json_read::string(json, "device_hash", response.DeviceHash);
}

}  // namespace

Status checkPermissions(const User& user, const std::vector<std::string>& names) {
  if (!user.Active) return Error("this account is not active");
  for (const std::string& name : names) {
    // An empty name is never granted, even when the record lists an empty permission; names are
    // checked in order, so the first failure sets the message.
    bool granted =
        !name.empty() && std::find(user.Permissions.begin(), user.Permissions.end(), name) != user.Permissions.end();
    if (!granted) return Error("this action requires the " + name + " permission");
  }
  return okStatus();
}

Json deviceObservation(const std::string& installUUID, const SystemFingerprint& print) {
  return Json{
      {"install_uuid", installUUID}, {"os", print.OS}, {"timezone", print.TimeZone},          {"cpu_model", print.CPU},
      {"cpu_cores", print.CPUCores}, {"ram_bytes", 0}, {"launcher_version", kLauncherVersion}};
}

Status PermissionArea::requireFreshPermissions(const std::vector<std::string>& names) {
  std::string token = session_.token();
  if (token.empty()) return Error("this action requires an authenticated account");
  auto fresh = revalidateToken(token);
  if (!fresh) return fresh.error().wrap("verify action access");
  // setUserIf applies only while the token is still the one sent, so a sign-in that replaced it
  // during the request keeps its own user; the check still uses the fresh record.
  session_.setUserIf(token, *fresh);
  return checkPermissions(*fresh, names);
}

Result<std::string> PermissionArea::ObserveDevice() {
  LauncherConfig current = session_.config().current();
  if (!current.DeviceHash.empty()) return current.DeviceHash;
  Json report = deviceObservation(current.InstallUUID, collectSystemFingerprint(javaBin_));
  auto answer = service::postJSONWithLimit<ObserveResponse>(launcherURL("/observe"), report, "",
                                                            std::chrono::seconds(15), service::kMiB);
  if (!answer) return answer.error();
  // An empty hash is returned as success without being stored, so the next call reports again.
  if (answer->DeviceHash.empty()) return std::string();
  if (!service::isSendableDeviceHash(answer->DeviceHash)) return Error("observe: invalid device hash");
  {
    // The hash is stored under the session lock and saved only after that lock is released, as
    // session_state.h requires.
    std::lock_guard hold(sessionLock());
    session_.config().update([&](LauncherConfig& config) { config.DeviceHash = answer->DeviceHash; });
  }
  session_.config().saveCurrent();
  return std::move(answer->DeviceHash);
}

shell::MethodTable PermissionArea::boundMethods() {
  shell::MethodBinder<PermissionArea> bind(*this);
  return {
      bind("ObserveDevice", &PermissionArea::ObserveDevice),
  };
}

}  // namespace talvo::identity
