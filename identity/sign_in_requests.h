// The sign-in requests to the services, one function per request, each
// sending on the calling thread through the request operations of the
// service client (service/request_operations.h, whose error texts they
// return unchanged). They change no local state.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "identity/user.h"

namespace talvo::identity {

// The answer to login, second factor and registration.
struct LoginResponse {
  std::string Token;
  User Account;  // "user"
  bool NeedsTwoFA = false;
  std::string Challenge;
  TwoFactorMethods Methods;  // "two_factor_methods"
  std::string ErrorText;     // "error"
  std::string Message;
};

// The page's record of a started pairing: "device_code", "verification_code",
// "expires_in" (seconds), "approve_url", all always written.
struct BrowserPairStart {
  std::string DeviceCode;
  std::string VerificationCode;
  int64_t ExpiresIn = 0;
  std::string ApproveURL;
  bool operator==(const BrowserPairStart&) const = default;
};

// The answer to a pairing check: "status", "token", "expires_at", "user".
struct PairCheckResponse {
  std::string Status;
  std::string Token;
  std::string ExpiresAt;
  User Account;
};

// "name", "email", "game_username", "password", "verify_session", all
// always written.
struct RegisterRequest {
  std::string Name;
  std::string Email;
  std::string GameUsername;
  std::string Password;
  std::string VerifySession;
};

void from_json(const Json& json, LoginResponse& response);
void to_json(Json& json, const BrowserPairStart& start);
void from_json(const Json& json, PairCheckResponse& response);
void to_json(Json& json, const RegisterRequest& request);

// The launcher API base: the API origin followed by "/api/launcher".
std::string launcherURL(const std::string& path);

// The time-outs of the launcher API's account requests: changes and reads.
inline constexpr std::chrono::seconds kSendTimeout{15};
inline constexpr std::chrono::seconds kFetchTimeout{10};

// POST /login; "verify_session" only when not empty. No token.
Result<LoginResponse> doLogin(const std::string& email, const std::string& password, const std::string& verifySession);
// POST /2fa with the code as given (the caller trims it). No token.
Result<LoginResponse> doVerify2FA(const std::string& challenge, const std::string& code);
// POST /pair/initiate; "challenge" only when not empty. The answer's
// "expires_in". No token.
Result<int64_t> pairInitiate(const std::string& deviceCode, const std::string& verificationCode,
                             const std::string& challenge);
// POST /pair/check. No token.
Result<PairCheckResponse> pairCheck(const std::string& deviceCode);
// GET /me with `token`: the answer's "user". 10 seconds.
Result<User> revalidateToken(const std::string& token);
// POST /logout with `token`, an empty object as body.
Status doLogout(const std::string& token);
// POST /register. No token.
Result<LoginResponse> doRegister(const RegisterRequest& request);
// POST /verify/start, an empty object as body: the whole answer ("session",
// "verify_url", "ttl"). No token.
Result<Json> verifyStart();
// GET /verify/poll?s=SESSION: the answer's "status". 10 seconds. No token.
Result<std::string> verifyPoll(const std::string& session);

}  // namespace talvo::identity
