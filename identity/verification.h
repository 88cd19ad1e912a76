// The browser-based human verification that Login and Register may need:
// the launcher starts a verification session, opens its page in the browser,
// and the page polls until the user has solved it.
#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvo::identity {

// Starts a session and opens its "verify_url" (a failure to open is only
// logged). Returns {"session", "verify_url", "ttl"}; "ttl" (seconds) only
// when the services gave one. Errors: the request's.
Result<Json> VerifyStart();

// The session's status: "verified", "expired", anything else while waiting.
Result<std::string> VerifyPoll(const std::string& session);

}  // namespace talvo::identity
