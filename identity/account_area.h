// The account area: the signed-in account, its sessions, the password and
// the second factor, and signing out everywhere. Its bound methods reach the
// page through boundMethods(), which App merges into its own table; App
// owns one AccountArea for its whole life.
//
// Every method sends one request on the calling (worker) thread with the
// session token read at the start of the call. Without a token they fail
// with "not signed in", except LogoutAll, which then succeeds and sends
// nothing. Any thread.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "identity/account_records.h"
#include "identity/session_state.h"
#include "shell/binding.h"

namespace talvo::identity {

inline constexpr size_t kMinSessionHandle = 32;
inline constexpr size_t kMaxSessionHandle = 128;

// Checks a revoke's target before anything is sent: the kind must be exactly
// "browser" or "launcher" ("invalid session kind"), the handle 32 to 128
// bytes long ("invalid session handle"). Pure.
Status checkRevokeTarget(const std::string& kind, const std::string& handle);

class AccountArea {
 public:
  // `session` must outlive the area.
  explicit AccountArea(SessionState& session) : session_(session) {}
  AccountArea(const AccountArea&) = delete;
  AccountArea& operator=(const AccountArea&) = delete;

  Result<AccountInfo> GetAccount();
  Result<AccountSessions> GetAccountSessions();
  Status RevokeAccountSession(std::string kind, std::string handle);
  // The services' message on success (possibly empty); a refusal code reads
  // as the sign-in sentence for it.
  Result<std::string> ChangePassword(std::string current, std::string next, std::string confirmation);
  Result<Json> TwoFactorEnable();
  Result<Json> TwoFactorQRCode();
  Result<std::string> TwoFactorSecret();
  // The recovery codes once the code was accepted.
  Result<std::vector<std::string>> TwoFactorConfirm(std::string code);
  Result<std::vector<std::string>> TwoFactorRecoveryCodes();
  Status TwoFactorDisable(std::string password);
  // Ends every session of the account at the services, then signs out here
  // the way Logout does, but only the session the call was made with: a
  // sign-in that completed meanwhile stays. A failed request changes nothing.
  Status LogoutAll();

  shell::MethodTable boundMethods();

 private:
  // The session token, or "not signed in".
  Result<std::string> token() const;

  SessionState& session_;
};

}  // namespace talvo::identity
