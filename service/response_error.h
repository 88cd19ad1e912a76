// How an error answer of the services becomes the one line the page shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::service {

inline constexpr const char kLauncherAuthorizationExpired[] =
    "Your eight-hour launcher authorization expired. Sign in again to continue; protected accounts will be asked "
    "for two-factor authentication.";

// The error for an answer with status `status` (400 or above) and `body`:
//   401 with a non-empty token: the eight-hour message, after
//       emitLauncherAuthenticationRequired(token);
//   a body that could not be read: "HTTP %d: <read error>";
//   else the body's "error" string when not empty, else its "message" string
//   when not empty (the body taken as a JSON object; anything else counts as
//   an empty one), else "HTTP %d".
// For callers that run a request of their own. Any thread.
Error launcherAPIResponseError(int status, std::string_view body, const std::optional<Error>& readError,
                               const std::string& token);

}  // namespace talvo::service
