// The sentences players see for the services' sign-in refusal codes.
// Pure; any thread.
#pragma once

#include <string>

namespace talvo::identity {

// The sentence for an error text that is exactly one of the services' codes
// ("banned", "cooldown", "invalid_code", "account_locked",
// "account_disabled", "challenge_expired", "invalid_credentials"); any other
// text, a code in another case included, comes back unchanged. `webHost` is
// the web site's host name, which the appeal and reset sentences name.
std::string signInMessage(const std::string& text, const std::string& webHost);

// The same with the host of the build's web origin.
std::string signInMessage(const std::string& text);

// The host name of an origin such as "https://talvo.test:8443" ("talvo.test");
// empty when it has none.
std::string originHost(const std::string& origin);

}  // namespace talvo::identity
