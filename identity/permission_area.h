// The permission area: fresh permission checks before staff actions, and the
// one-time device report whose hash every later request carries.
//
// requireFreshPermissions is for native callers (the staff console); only
// ObserveDevice is bound for the page, through boundMethods(), which App
// merges into its own table. App owns one PermissionArea for its whole life.
// Any thread; requests run on the calling thread.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "base/system_fingerprint.h"
#include "identity/session_state.h"
#include "identity/user.h"
#include "shell/binding.h"

namespace talvo::identity {

// The verdict on a fresh user record: "this account is not active", or "this
// action requires the <name> permission" for the first name (in the given
// order) that is empty or not in the record's permissions, compared exactly.
// Roles are not consulted. Pure.
Status checkPermissions(const User& user, const std::vector<std::string>& names);

// The device report: "install_uuid", "os", "timezone", "cpu_model",
// "cpu_cores", "ram_bytes" (always 0), "launcher_version".
Json deviceObservation(const std::string& installUUID, const SystemFingerprint& print);

class PermissionArea {
 public:
  // `session` must outlive the area; `javaBin` is the private runtime's
  // executable (for the fingerprint).
  PermissionArea(SessionState& session, std::filesystem::path javaBin)
      : session_(session), javaBin_(std::move(javaBin)) {}
  PermissionArea(const PermissionArea&) = delete;
  PermissionArea& operator=(const PermissionArea&) = delete;

  // Asks the services who the signed-in user is now, makes that the current
  // user and checks it (checkPermissions). No error: the action may go on.
  // Without a token: "this action requires an authenticated account"; a
  // failed request: "verify action access: <cause>" (the token stays).
  Status requireFreshPermissions(const std::vector<std::string>& names);

  // The installation's device hash: the stored one without a request, else
  // the one the services assign to a fresh report (stored and saved when not
  // empty). A hash that is not 1 to 128 visible ASCII characters is refused
  // ("observe: invalid device hash") and never stored.
  Result<std::string> ObserveDevice();

  shell::MethodTable boundMethods();

 private:
  SessionState& session_;
  std::filesystem::path javaBin_;
};

}  // namespace talvo::identity
