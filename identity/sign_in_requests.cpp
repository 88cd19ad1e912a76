/*
 * Builds each sign-in request's JSON body and sends it to a path under the launcher API base
 * through the service client's POST or GET, with kMiB as the limit. It then decodes the answer
 * into a record. Where only one function reads an answer (pair initiate, /me, verify poll), a
 * private record here decodes it and the function returns just the field it needs. Errors from the
 * request operations pass through untouched. Every decoder here returns early on a value that is
 * not a record, so its fields keep their defaults.
 */
#include "identity/sign_in_requests.h"

#include <glib.h>

#include <memory>

#include "identity/json_read.h"
#include "service/launcher_fetch.h"
#include "service/request_operations.h"

namespace talvo::identity {
namespace {

using service::kMiB;

// The answers whose fields only one caller reads.
struct PairInitiateResponse {
  // Stays 0 when the answer has no "expires_in", so pairInitiate then returns 0.
  int64_t ExpiresIn = 0;
};
struct MeResponse {
  User Account;
};
struct VerifyPollResponse {
  std::string Status;
};

void from_json(const Json& json, PairInitiateResponse& response) {
  if (json_read::isRecord(json)) json_read::int64(json, "expires_in", response.ExpiresIn);
}
void from_json(const Json& json, MeResponse& response) {
  if (json_read::isRecord(json)) json_read::record(json, "user", response.Account);
}
void from_json(const Json& json, VerifyPollResponse& response) {
  if (json_read::isRecord(json)) json_read::string(json, "status", response.Status);
}

// Escapes with no reserved characters allowed and no raw UTF-8, so "&", "=" and "#" in a session
// cannot add parameters; "a b&c" becomes "a%20b%26c". A null result from GLib gives an empty
// string.
std::string queryEscaped(const std::string& text) {
  std::unique_ptr<char, decltype(&g_free)> escaped(g_uri_escape_string(text.c_str(), nullptr, FALSE), &g_free);
  return escaped ? escaped.get() : "";
}

}  // namespace

// Each key is read on its own, so a refusal answer carrying only "error" and "message" leaves
// Token empty and NeedsTwoFA false.
void from_json(const Json& json, LoginResponse& response) {
  if (!json_read::isRecord(json)) return;
  json_read::string(json, "token", response.Token);
  json_read::record(json, "user", response.Account);
  json_read::boolean(json, "needs_2fa", response.NeedsTwoFA);
  json_read::string(json, "challenge", response.Challenge);
  json_read::record(json, "two_factor_methods", response.Methods);
  json_read::string(json, "error", response.ErrorText);
  json_read::string(json, "message", response.Message);
}

void to_json(Json& json, const BrowserPairStart& start) {
  json = Json{{"device_code", start.DeviceCode},
              {"verification_code", start.VerificationCode},
              {"expires_in", start.ExpiresIn},
              {"approve_url", start.ApproveURL}};
}

void from_json(const Json& json, PairCheckResponse& response) {
  if (!json_read::isRecord(json)) return;
  json_read::string(json, "status", response.Status);
  json_read::string(json, "token", response.Token);
  json_read::string(json, "expires_at", response.ExpiresAt);
  json_read::record(json, "user", response.Account);
}

// Used by doRegister, so "verify_session" is sent even when empty, unlike doLogin, which leaves it
// out.
void to_json(Json& json, const RegisterRequest& request) {
  json = Json{{"name", request.Name},
              {"email", request.Email},
              {"game_username", request.GameUsername},
              {"password", request.Password},
              {"verify_session", request.VerifySession}};
}

// Plain concatenation: every path passed here begins with "/", and a query string travels inside
// the path.
std::string launcherURL(const std::string& path) { return service::launcherAPIBase() + path; }

Result<LoginResponse> doLogin(const std::string& email, const std::string& password, const std::string& verifySession) {
  Json body{{"email", email}, {"password", password}};
  // An empty session leaves the key out rather than sending "".
  if (!verifySession.empty()) body["verify_session"] = verifySession;
  // The empty token argument sends the request without a token.
  return service::postJSONWithLimit<LoginResponse>(launcherURL("/login"), body, "", kSendTimeout, kMiB);
}

Result<LoginResponse> doVerify2FA(const std::string& challenge, const std::string& code) {
  Json body{{"challenge", challenge}, {"code", code}};
  return service::postJSONWithLimit<LoginResponse>(launcherURL("/2fa"), body, "", kSendTimeout, kMiB);
}

Result<int64_t> pairInitiate(const std::string& deviceCode, const std::string& verificationCode,
                             const std::string& challenge) {
  Json body{{"device_code", deviceCode}, {"verification_code", verificationCode}};
  if (!challenge.empty()) body["challenge"] = challenge;
  auto answer =
      service::postJSONWithLimit<PairInitiateResponse>(launcherURL("/pair/initiate"), body, "", kSendTimeout, kMiB);
  if (!answer) return answer.error();
  // The field alone; the rest of the answer is dropped.
  return answer->ExpiresIn;
}

Result<PairCheckResponse> pairCheck(const std::string& deviceCode) {
  Json body{{"device_code", deviceCode}};
  return service::postJSONWithLimit<PairCheckResponse>(launcherURL("/pair/check"), body, "", kSendTimeout, kMiB);
}

Result<User> revalidateToken(const std::string& token) {
  auto answer = service::getJSONWithLimit<MeResponse>(launcherURL("/me"), token, kFetchTimeout, kMiB);
  if (!answer) return answer.error();
  // The answer is local, so its Account is moved out rather than copied.
  return std::move(answer->Account);
}

Status doLogout(const std::string& token) {
  // The untemplated form gives only a Status, so no answer record is decoded here.
  return service::postJSONWithLimit(launcherURL("/logout"), Json::object(), token, kSendTimeout, kMiB);
}

Result<LoginResponse> doRegister(const RegisterRequest& request) {
  return service::postJSONWithLimit<LoginResponse>(launcherURL("/register"), Json(request), "", kSendTimeout, kMiB);
}

Result<Json> verifyStart() {
  // The whole answer comes back undecoded; VerifyStart picks the fields it needs out of it.
  return service::postJSONWithLimit<Json>(launcherURL("/verify/start"), Json::object(), "", kSendTimeout, kMiB);
}

Result<std::string> verifyPoll(const std::string& session) {
  // The session is escaped before it joins the query, so any text stays a single "s" value.
  auto answer = service::getJSONWithLimit<VerifyPollResponse>(launcherURL("/verify/poll?s=" + queryEscaped(session)),
                                                              "", kFetchTimeout, kMiB);
  if (!answer) return answer.error();
  return std::move(answer->Status);
}

}  // namespace talvo::identity
