/*
 * Finds a "talvo:" link among arguments or in a hand-off and puts its token in the pending play
 * token. Redeeming that token later signs the session in with the token and user the services
 * return.
 */
#include "identity/play_token.h"

#include <algorithm>
#include <cctype>

#include "app/config/launcher_log.h"
#include "identity/json_read.h"
#include "identity/sign_in_requests.h"
#include "identity/uri.h"
#include "service/request_operations.h"

namespace talvo::identity {
namespace {

struct PlayTokenResponse {
  std::string Token;
  std::string ExpiresAt;
  User Account;
  std::string ErrorText;
};

// A null body leaves every field empty, so consumePendingPlayToken reports a missing token with
// empty error text.
void from_json(const Json& json, PlayTokenResponse& response) {
  if (!json_read::isRecord(json)) return;
  json_read::string(json, "token", response.Token);
  json_read::string(json, "expires_at", response.ExpiresAt);
  json_read::record(json, "user", response.Account);
  json_read::string(json, "error", response.ErrorText);
}

}  // namespace

bool isTalvoLink(const std::string& text) {
  constexpr std::string_view kScheme = "talvo:";
  if (text.size() < kScheme.size()) return false;
  // Compares each scheme character with the lowered text character, so "TALVO:x" and "Talvo:x"
  // both match; text shorter than six characters is refused before any comparison.
  return std::equal(kScheme.begin(), kScheme.end(), text.begin(),
                    [](char want, char got) { return want == std::tolower(static_cast<unsigned char>(got)); });
}

std::optional<std::string> firstTalvoLink(const std::vector<std::string>& args) {
  auto found = std::find_if(args.begin(), args.end(), isTalvoLink);
  if (found == args.end()) return std::nullopt;
  return *found;
}

Result<std::optional<std::string>> playTokenFromLink(const std::string& link) {
  auto uri = parseUri(link);
  if (!uri) return uri.error();
  if (!uri->query) return std::optional<std::string>();
  // "t" wins over "token": for "?t=&token=abc" the empty t is skipped and "abc" is returned; a
  // query error on either name stops the search.
  for (const char* name : {"t", "token"}) {
    auto value = firstQueryValue(*uri->query, name);
    if (!value) return value.error();
    if (*value && !(*value)->empty()) return *value;
  }
  return std::optional<std::string>();
}

void applyPlayTokenLink(const std::string& link) {
  auto token = playTokenFromLink(link);
  if (!token) {
    logLine("uri: malformed argv: " + token.message());
    return;
  }
  if (!*token) {
    logLine("uri: talvo:// arg had no token param");
    return;
  }
  // The length is taken before the move, since the moved-from string cannot be relied on for the
  // log.
  size_t length = (*token)->size();
  setPendingPlayToken(std::move(**token));
  logLine("uri: got play-token arg (len=" + std::to_string(length) + ")");
}

void parsePlayTokenFromArgs(const std::vector<std::string>& args) {
  if (auto link = firstTalvoLink(args)) applyPlayTokenLink(*link);
}

Result<std::optional<User>> consumePendingPlayToken(SessionState& session) {
  std::string token = takePendingPlayToken();
  if (token.empty()) return std::optional<User>();
  auto answer = service::postJSONWithLimit<PlayTokenResponse>(
      launcherURL("/play-token/consume"), Json{{"token", token}}, "", std::chrono::seconds(15), service::kMiB);
  if (!answer) return answer.error().wrap("consume failed");
  if (answer->Token.empty()) return Error("consume returned no token (" + answer->ErrorText + ")");
  // Passing nullopt keeps the stored verification session.
  session.signIn({answer->Token, answer->Account, answer->Account.Name, true, std::nullopt});
  return std::optional<User>(std::move(answer->Account));
}

LoginResult ConsumeDeepLink(SessionState& session) {
  auto user = consumePendingPlayToken(session);
  if (!user) return loginFailure(user.message());
  // Here a missing pending token is a failure for the page, whereas consumePendingPlayToken treats
  // it as no error.
  if (!*user) return loginFailure("no pending deep link");
  return loginSuccess(std::move(**user));
}

}  // namespace talvo::identity
