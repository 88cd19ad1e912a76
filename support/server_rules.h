// The pure rules of the staff console's requests: which rights a ban needs,
// the ban's body, how a kick answer reads, and the server-log query. No I/O,
// so a table of cases covers them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "support/server_records.h"

namespace talvo::support {

inline constexpr int64_t kMinServerLogLimit = 1024;
inline constexpr int64_t kMaxServerLogLimit = 131072;

// A timed ban (hours above 0) needs "game.moderation.punish"; a permanent one
// (0 or less) needs "game.moderation.permanent-ban" as well.
std::vector<std::string> banPermissions(int64_t hours);

// {"username", "reason"} plus "duration_hours" only for a timed ban.
Json banBody(const std::string& username, const std::string& reason, int64_t hours);

// The message of an accepted kick; a refused one fails with its "error",
// else its "message", else "kick failed".
Result<std::string> kickOutcome(const KickResponse& response);

// Only "game" and "login" are server logs: "unknown server log source: <s>".
Status checkServerLogSource(const std::string& source);

// The query of a server-log read, keys in order: "cursor" (only when not
// empty, percent-encoded), "limit" (raised to 1024, cut to 131072), "offset"
// (negative as 0).
std::string serverLogQuery(const std::string& cursor, int64_t offset, int64_t limit);

}  // namespace talvo::support
