// Checking a kept token at start, and signing out. Both run their request on
// the calling thread.
#pragma once

#include "base/result.h"
#include "identity/session_state.h"
#include "identity/user.h"

namespace talvo::identity {

// Asks the services who the session token belongs to. Without a token:
// "no stored token". Any failure (refused token, no connection) clears the
// token and saves, so the next start shows the sign-in pane; the current user
// record is left as it was; the result's error is the failure's text. On
// success the answer's user becomes the current user.
LoginResult RevalidateStoredToken(SessionState& session);

// Tells the services when there is a token (a failure only reaches the
// launcher log), then clears the token, the verification session and the
// current user and saves, unless another sign-in replaced that token in the
// meantime. Always succeeds.
Status Logout(SessionState& session);

}  // namespace talvo::identity
