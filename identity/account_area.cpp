/*
 * Implements the account area's page methods on top of the shared SessionState and the request
 * functions in account_requests. Most methods follow one path: token() reads the bearer, an empty
 * one stops the call with "not signed in", and otherwise one request goes out and its answer is
 * passed on or shaped for the page. RevokeAccountSession also checks its target locally before
 * sending. LogoutAll skips the token gate and signs out only the session it sent with.
 * boundMethods exposes the public methods to the page by name.
 */
#include "identity/account_area.h"

#include "app/config/launcher_log.h"
#include "identity/account_requests.h"
#include "identity/sign_in_messages.h"

namespace talvo::identity {

// Sizes are counted in bytes, so for example a 31-byte handle fails and a 32-byte one passes,
// whatever characters they hold.
Status checkRevokeTarget(const std::string& kind, const std::string& handle) {
  if (kind != "browser" && kind != "launcher") return Error("invalid session kind");
  if (handle.size() < kMinSessionHandle || handle.size() > kMaxSessionHandle) return Error("invalid session handle");
  return okStatus();
}

// An empty token from the session is what "signed out" means here; every gated method depends on
// this one check.
Result<std::string> AccountArea::token() const {
  std::string token = session_.token();
  if (token.empty()) return Error("not signed in");
  return token;
}

Result<AccountInfo> AccountArea::GetAccount() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return fetchAccount(*bearer);
}

Result<AccountSessions> AccountArea::GetAccountSessions() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return fetchAccountSessions(*bearer);
}

Status AccountArea::RevokeAccountSession(std::string kind, std::string handle) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // The token is checked first, so a signed-out caller always gets "not signed in", even when the
  // target is also invalid.
  if (Status valid = checkRevokeTarget(kind, handle); !valid) return valid;
  return postRevokeSession(*bearer, kind, handle);
}

Result<std::string> AccountArea::ChangePassword(std::string current, std::string next, std::string confirmation) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  auto answer = postChangePassword(*bearer, current, next, confirmation);
  // Only a failed request goes through signInMessage; an answer that arrived but has Ok false is
  // handled by the line below.
  if (!answer) return Error(signInMessage(answer.message()));
  if (answer->Ok) return std::move(answer->Message);
  // A refusal without error text still gives the page a sentence to show.
  return Error(answer->ErrorText.empty() ? "Password change failed." : answer->ErrorText);
}

Result<Json> AccountArea::TwoFactorEnable() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return postTwoFactorEnable(*bearer);
}

Result<Json> AccountArea::TwoFactorQRCode() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return fetchTwoFactorQRCode(*bearer);
}

Result<std::string> AccountArea::TwoFactorSecret() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return fetchTwoFactorSecret(*bearer);
}

Result<std::vector<std::string>> AccountArea::TwoFactorConfirm(std::string code) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // Unlike ChangePassword, a failed request's error goes to the page unchanged.
  auto answer = postTwoFactorConfirm(*bearer, code);
  if (!answer) return answer.error();
  if (answer->Ok) return std::move(answer->RecoveryCodes);
  // A refusal's "message" takes precedence over its "error", and "invalid code" is used only when
  // both are empty.
  if (!answer->Message.empty()) return Error(answer->Message);
  if (!answer->ErrorText.empty()) return Error(answer->ErrorText);
  return Error("invalid code");
}

Result<std::vector<std::string>> AccountArea::TwoFactorRecoveryCodes() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return fetchRecoveryCodes(*bearer);
}

Status AccountArea::TwoFactorDisable(std::string password) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return postTwoFactorDisable(*bearer, password);
}

Status AccountArea::LogoutAll() {
  // Reads the token directly rather than through token(), because being signed out is a success
  // here, not an error.
  std::string bearer = session_.token();
  if (bearer.empty()) return okStatus();
  // On a failed request the method returns before touching the session, so the local sign-in
  // survives.
  if (Status sent = postLogoutAll(bearer); !sent) return sent;
  // signOutIf compares against the token that was sent. When it returns false, only a log line is
  // written and the result is still success.
  if (!session_.signOutIf(bearer)) logLine("logout-all: a newer sign-in replaced the session; it stays signed in");
  return okStatus();
}

// These names are what the page calls. Adding a public method here without binding it leaves it
// out of the page's reach.
shell::MethodTable AccountArea::boundMethods() {
  shell::MethodBinder<AccountArea> bind(*this);
  return {
      bind("ChangePassword", &AccountArea::ChangePassword),
      bind("GetAccount", &AccountArea::GetAccount),
      bind("GetAccountSessions", &AccountArea::GetAccountSessions),
      bind("LogoutAll", &AccountArea::LogoutAll),
      bind("RevokeAccountSession", &AccountArea::RevokeAccountSession),
      bind("TwoFactorConfirm", &AccountArea::TwoFactorConfirm),
      bind("TwoFactorDisable", &AccountArea::TwoFactorDisable),
      bind("TwoFactorEnable", &AccountArea::TwoFactorEnable),
      bind("TwoFactorQRCode", &AccountArea::TwoFactorQRCode),
      bind("TwoFactorRecoveryCodes", &AccountArea::TwoFactorRecoveryCodes),
      bind("TwoFactorSecret", &AccountArea::TwoFactorSecret),
  };
}

}  // namespace talvo::identity
