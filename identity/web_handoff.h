// Opening a page of the web site with the player already signed in there:
// the services mint a short-lived single-sign-on link for the page.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "identity/session_state.h"

namespace talvo::identity {

inline constexpr const char kRefusingNonSitePath[] = "refusing non-site path";

// Whether `target` is a path of the web site that, appended to the web
// origin, stays on that origin: exactly one leading "/", no backslash (some
// browsers read it as "/"), no control character, at most 2048 bytes.
// Anything else ("@evil.example/x", ".evil.example/x", "//evil.example")
// would make the origin's host part of another address. Pure.
bool isWebSitePath(std::string_view target);

// Opens `target` (a path of the web site such as "/account") in the browser.
// Nothing for an empty target; kRefusingNonSitePath, with nothing sent or
// opened, for a target that is not a site path. Signed in, it asks the services for a
// single-sign-on link and opens that; when that fails (logged) or gives no
// link, and when signed out, it opens the web origin followed by the target.
// The result is the browser's (openBrowser).
Status OpenWithHandoff(SessionState& session, const std::string& target);

}  // namespace talvo::identity
