// The account and two-factor requests to the services, one function per
// request, each sending on the calling thread with the given session token
// through the request operations (service/request_operations.h), whose error
// texts they return unchanged. Reads wait 10 seconds, changes 15; answers
// are limited to 1 MiB. They change no local state.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "identity/account_records.h"

namespace talvo::identity {

// The answer of a password change: "ok", "message", "error".
struct ChangePasswordResponse {
  bool Ok = false;
  std::string Message;
  std::string ErrorText;
};

// The answer of a two-factor confirmation: "ok", "recovery_codes", "error",
// "message".
struct TwoFactorConfirmResponse {
  bool Ok = false;
  std::vector<std::string> RecoveryCodes;
  std::string ErrorText;
  std::string Message;
};

void from_json(const Json& json, ChangePasswordResponse& response);
void from_json(const Json& json, TwoFactorConfirmResponse& response);

// GET /account.
Result<AccountInfo> fetchAccount(const std::string& token);
// GET /account/sessions.
Result<AccountSessions> fetchAccountSessions(const std::string& token);
// POST /account/sessions/revoke, body "kind" and "handle" as given.
Status postRevokeSession(const std::string& token, const std::string& kind, const std::string& handle);
// POST /account/change-password.
Result<ChangePasswordResponse> postChangePassword(const std::string& token, const std::string& current,
                                                  const std::string& next, const std::string& confirmation);
// POST /2fa/enable with an empty object; the answer as it came.
Result<Json> postTwoFactorEnable(const std::string& token);
// GET /2fa/qr-code; an object of strings.
Result<Json> fetchTwoFactorQRCode(const std::string& token);
// GET /2fa/secret: the answer's "secret".
Result<std::string> fetchTwoFactorSecret(const std::string& token);
// POST /2fa/confirm, body "code".
Result<TwoFactorConfirmResponse> postTwoFactorConfirm(const std::string& token, const std::string& code);
// GET /2fa/recovery-codes: the answer's "codes".
Result<std::vector<std::string>> fetchRecoveryCodes(const std::string& token);
// POST /2fa/disable, body "password".
Status postTwoFactorDisable(const std::string& token, const std::string& password);
// POST /account/logout-all with an empty object.
Status postLogoutAll(const std::string& token);

}  // namespace talvo::identity
