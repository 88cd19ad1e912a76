/*
 * Sends the account and two-factor requests. Each call builds the launcher URL for its path and
 * goes through the local get/post helpers, which fix the timeout and the 1 MiB answer limit in one
 * place. Answers are decoded by the from_json overloads here or in account_records. Three answers
 * are shaped further before they are returned: the enable answer must be an object, the QR answer
 * an object of strings, and the secret and recovery-code answers are unwrapped from their single
 * field. Errors from the request operations pass through unchanged.
 */
#include "identity/account_requests.h"

#include "identity/json_read.h"
#include "identity/sign_in_requests.h"
#include "service/request_operations.h"

namespace talvo::identity {
namespace {

using service::kMiB;

// Private answer records, decoded only so that one field can be taken from each.
struct SecretResponse {
  std::string Secret;
};
struct RecoveryCodesResponse {
  std::vector<std::string> Codes;
};

void from_json(const Json& json, SecretResponse& response) {
  // A non-object answer, or one without "secret", leaves Secret empty, so the caller gets an empty
  // string rather than an error.
  if (json_read::isRecord(json)) json_read::string(json, "secret", response.Secret);
}
void from_json(const Json& json, RecoveryCodesResponse& response) {
  if (json_read::isRecord(json)) json_read::stringList(json, "codes", response.Codes);
}

// The page reads the QR answer as a map of strings; anything else is a
// malformed answer, refused here rather than in the page.
Result<Json> stringMap(Json answer) {
  // For example {"svg":"<svg…>"} passes, while {"svg":1} fails with `json: "svg" has the wrong
  // type`. An accepted answer is returned unchanged.
  if (!answer.is_object()) return Error("json: expected an object of strings");
  for (const auto& [key, value] : answer.items()) {
    if (!value.is_string()) return Error("json: \"" + key + "\" has the wrong type");
  }
  return answer;
}

Result<Json> anyObject(Json answer) {
  // The type name goes into the text, e.g. "json: expected an object, got array" for a list.
  if (!answer.is_object()) return Error("json: expected an object, got " + std::string(answer.type_name()));
  return answer;
}

// Used where only success matters. Changes use kSendTimeout, while reads use kFetchTimeout in get
// below.
Status post(const std::string& path, const Json& body, const std::string& token) {
  return service::postJSONWithLimit(launcherURL(path), body, token, kSendTimeout, kMiB);
}

// Same request as above, but the answer is decoded into T.
template <class T>
Result<T> post(const std::string& path, const Json& body, const std::string& token) {
  return service::postJSONWithLimit<T>(launcherURL(path), body, token, kSendTimeout, kMiB);
}

template <class T>
Result<T> get(const std::string& path, const std::string& token) {
  return service::getJSONWithLimit<T>(launcherURL(path), token, kFetchTimeout, kMiB);
}

}  // namespace

// Keys that are missing keep their defaults, so an answer without "ok" reads as a refusal.
void from_json(const Json& json, ChangePasswordResponse& response) {
  if (!json_read::isRecord(json)) return;
  json_read::boolean(json, "ok", response.Ok);
  json_read::string(json, "message", response.Message);
  json_read::string(json, "error", response.ErrorText);
}

// Both "error" and "message" are kept; AccountArea::TwoFactorConfirm decides which one the page
// sees.
void from_json(const Json& json, TwoFactorConfirmResponse& response) {
  if (!json_read::isRecord(json)) return;
  json_read::boolean(json, "ok", response.Ok);
  json_read::stringList(json, "recovery_codes", response.RecoveryCodes);
  json_read::string(json, "error", response.ErrorText);
  json_read::string(json, "message", response.Message);
}

Result<AccountInfo> fetchAccount(const std::string& token) { return get<AccountInfo>("/account", token); }

Result<AccountSessions> fetchAccountSessions(const std::string& token) {
  return get<AccountSessions>("/account/sessions", token);
}

Status postRevokeSession(const std::string& token, const std::string& kind, const std::string& handle) {
  return post("/account/sessions/revoke", Json{{"kind", kind}, {"handle", handle}}, token);
}

Result<ChangePasswordResponse> postChangePassword(const std::string& token, const std::string& current,
                                                  const std::string& next, const std::string& confirmation) {
  // The three passwords are sent as given. Whether the new one matches its confirmation is left to
  // the services.
  Json body{{"current_password", current}, {"new_password", next}, {"new_password_confirmation", confirmation}};
  return post<ChangePasswordResponse>("/account/change-password", body, token);
}

Result<Json> postTwoFactorEnable(const std::string& token) {
  // Sends an empty object as the body rather than no body.
  auto answer = post<Json>("/2fa/enable", Json::object(), token);
  if (!answer) return answer.error();
  return anyObject(std::move(*answer));
}

Result<Json> fetchTwoFactorQRCode(const std::string& token) {
  auto answer = get<Json>("/2fa/qr-code", token);
  if (!answer) return answer.error();
  return stringMap(std::move(*answer));
}

Result<std::string> fetchTwoFactorSecret(const std::string& token) {
  auto answer = get<SecretResponse>("/2fa/secret", token);
  if (!answer) return answer.error();
  return std::move(answer->Secret);
}

Result<TwoFactorConfirmResponse> postTwoFactorConfirm(const std::string& token, const std::string& code) {
  return post<TwoFactorConfirmResponse>("/2fa/confirm", Json{{"code", code}}, token);
}

Result<std::vector<std::string>> fetchRecoveryCodes(const std::string& token) {
  auto answer = get<RecoveryCodesResponse>("/2fa/recovery-codes", token);
  if (!answer) return answer.error();
  return std::move(answer->Codes);
}

Status postTwoFactorDisable(const std::string& token, const std::string& password) {
  return post("/2fa/disable", Json{{"password", password}}, token);
}

Status postLogoutAll(const std::string& token) { return post("/account/logout-all", Json::object(), token); }

}  // namespace talvo::identity
