/*
 * Turns a failed answer of the services into one error line, trying in order: an expired sign-in,
 * a body that could not be read, the body's own "error" or "message" text, and last the bare
 * status.
 */
#include "service/response_error.h"

#include "base/json.h"
#include "service/auth_gate.h"

namespace talvo::service {
namespace {

std::string nonEmptyString(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

}  // namespace

Error launcherAPIResponseError(int status, std::string_view body, const std::optional<Error>& readError,
                               const std::string& token) {
  // A 401 without a token falls through to the ordinary rules, since there is no sign-in to
  // expire.
  if (status == 401 && !token.empty()) {
    emitLauncherAuthenticationRequired(token);
    return Error(kLauncherAuthorizationExpired);
  }
  std::string http = "HTTP " + std::to_string(status);
  if (readError) return readError->wrap(http);
  // Parsing without exceptions gives a discarded value for bad JSON, which is not an object, so an
  // HTML or empty body ends as "HTTP 502" and the like.
  Json decoded = Json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (decoded.is_object()) {
    // An "error" of "" falls on to "message"; a non-string "error" such as a number counts as
    // empty.
    if (std::string text = nonEmptyString(decoded, "error"); !text.empty()) return Error(text);
    if (std::string text = nonEmptyString(decoded, "message"); !text.empty()) return Error(text);
  }
  return Error(http);
}

}  // namespace talvo::service
