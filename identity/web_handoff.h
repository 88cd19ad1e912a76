// Opening a page of the web site with the player already signed in there:
// the services mint a short-lived single-sign-on link for the page.
#pragma once

#include <string>

#include "base/result.h"
#include "identity/session_state.h"

namespace talvo::identity {

// Opens `target` (a path of the web site such as "/account") in the browser.
// Nothing for an empty target. Signed in, it asks the services for a
// single-sign-on link and opens that; when that fails (logged) or gives no
// link, and when signed out, it opens the web origin followed by the target.
// The result is the browser's (openBrowser).
Status OpenWithHandoff(SessionState& session, const std::string& target);

}  // namespace talvo::identity
