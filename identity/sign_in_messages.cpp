/*
 * Turns the services' refusal codes into sentences for the sign-in pane, putting the web host into
 * those that point at a page.
 */
#include "identity/sign_in_messages.h"

#include "build_settings.h"
#include "identity/uri.h"

namespace talvo::identity {

std::string signInMessage(const std::string& text, const std::string& webHost) {
  if (text == "banned") return "This IP or account is locked out. Appeal at " + webHost + "/appeal.";
  if (text == "cooldown") {
    return "Too many failed sign-ins. Wait a few minutes and try again, or appeal at " + webHost + "/appeal.";
  }
  if (text == "invalid_code") return "That authenticator or recovery code doesn't match — check it and try again.";
  if (text == "account_locked") {
    return "This account is locked. Reset your password at " + webHost + "/forgot-password.";
  }
  if (text == "account_disabled") return "This account is disabled. Open a ticket on Discord (#support).";
  if (text == "challenge_expired") return "The two-factor prompt timed out — please sign in again.";
  if (text == "invalid_credentials") return "Email or password is incorrect — double-check and try again.";
  // Any other text, including an error that is already readable, passes through unchanged.
  return text;
}

// The host comes from the built-in web origin, parsed on every call.
std::string signInMessage(const std::string& text) { return signInMessage(text, originHost(build::kWebOrigin)); }

std::string originHost(const std::string& origin) {
  auto parsed = parseUri(origin);
  // An origin that does not parse yields an empty host.
  if (!parsed) return {};
  return parsed->host;
}

}  // namespace talvo::identity
