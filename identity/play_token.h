// Play tokens from "talvo:" links: the web site's way to send a player into
// the launcher already signed in. A link arrives on the command line or by
// hand-off; its token waits as the pending play token until the page redeems
// it. The token itself is never logged, only its length.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "identity/session_state.h"
#include "identity/user.h"

namespace talvo::identity {

// True when `text` starts with "talvo:" in any mix of case. Pure.
bool isTalvoLink(const std::string& text);

// The first argument that is a "talvo:" link; later ones are ignored. Pure.
std::optional<std::string> firstTalvoLink(const std::vector<std::string>& args);

// The play token of a link: the first value of "t", or when that is absent or
// empty the first value of "token"; nothing when neither has one. The error
// is the URI parser's text, which never quotes the query. Pure.
Result<std::optional<std::string>> playTokenFromLink(const std::string& link);

// Makes the link's token the pending play token, replacing any earlier one,
// and logs what happened ("uri: ..."). A link without a token or one that
// does not parse changes nothing. Any thread.
void applyPlayTokenLink(const std::string& link);

// Looks at the arguments after the program name once, at process start, and
// applies the first "talvo:" link among them.
void parsePlayTokenFromArgs(const std::vector<std::string>& args);

// Redeems the pending play token, emptying it first so a token is tried at
// most once whatever the outcome. Nothing pending: no user and no error.
// Errors: "consume failed: <cause>", "consume returned no token (<error>)".
// On success the user name becomes the user's name and remember-me is on.
Result<std::optional<User>> consumePendingPlayToken(SessionState& session);

// The page's way to redeem: success with the user, the failure's text, or
// "no pending deep link".
LoginResult ConsumeDeepLink(SessionState& session);

}  // namespace talvo::identity
