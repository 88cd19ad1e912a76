// Signing in by approval in the browser ("pairing"). The launcher makes a
// device code (the secret it polls with) and a verification code (shown in
// the launcher and on the web site, for the user to compare), registers them
// with the services and opens the approval page; the page then polls.
#pragma once

#include <string>

#include "base/result.h"
#include "identity/session_state.h"
#include "identity/sign_in_requests.h"
#include "identity/user.h"

namespace talvo::identity {

// Starts a pairing. `challenge`, when not empty, is a pending second-factor
// challenge that approval completes (device key). Errors: "pair initiate:
// <cause>". A browser that fails to open is only logged.
Result<BrowserPairStart> StartBrowserPair(const std::string& challenge);

// One poll. "pending" comes back as the result's error while the user has
// not decided; "approved" signs in with remember-me on and the user name set
// to the user's e-mail.
LoginResult PollBrowserPair(SessionState& session, const std::string& deviceCode);

// The page's text for a pairing status other than "approved". Pure.
std::string pairStatusMessage(const std::string& status);

}  // namespace talvo::identity
