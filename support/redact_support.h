// The one redaction every text passes through before it leaves the machine
// in a support report, a ticket reply or a crash relay: bearer values, signed
// tokens, access tokens, secrets in key/value pairs and query strings, and
// home-directory paths that name the user become "[REDACTED]".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvo::support {

// Text beyond this many bytes is dropped before matching: everything that
// goes out through here (log tails, notes, replies) is far smaller, and the
// bound keeps the matching cost of a hostile input small.
inline constexpr size_t kRedactInputLimit = size_t{1} << 20;

// `token` is the session's current bearer token, replaced literally when it
// is longer than 8 characters (shorter ones would hit ordinary words); the
// patterns apply either way. Bytes need not be valid UTF-8.
std::string redactSupport(std::string_view text, std::string_view token);

}  // namespace talvo::support
