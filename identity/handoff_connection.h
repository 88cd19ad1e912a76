// One hand-off connection: a local process (a second start of the launcher,
// the desktop's link handler) sends one line, a "talvo:" link or "wake", and
// the running launcher raises its window. Nothing is written back.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/unique_fd.h"
#include "shell/shell_context.h"

namespace talvo::identity {

// A peer gets this long from the accept to send its line.
inline constexpr std::chrono::milliseconds kHandoffReadDeadline{2000};
// The longest line taken, line feed included; a link is far shorter. A peer
// cannot make the launcher buffer more than this.
inline constexpr size_t kMaxHandoffLine = 4096;
// How long the raised window stays on top, so it comes to the front without
// staying there.
inline constexpr std::chrono::milliseconds kStayOnTop{400};

// How much of a line that is neither a link nor "wake" reaches the log.
inline constexpr size_t kLoggedPayloadChars = 200;

enum class HandoffKind { Link, Wake, Unknown };

// A line that is neither a link nor "wake" as the log shows it: everything
// from its first "?" on (where a token would travel) left out, the rest
// escaped and cut to kLoggedPayloadChars (base/text.h printableExcerpt). Pure.
std::string loggedPayload(std::string_view text);

// What a line (white space already trimmed) asks for: a "talvo:" link,
// "wake" in any case, or anything else (which is taken as a wake too). Pure.
HandoffKind classifyHandoffLine(const std::string& line);

// Reads from `fd` up to and including the first line feed, within `deadline`
// and at most `limit` bytes; returns the line without its line feed (bytes
// after it are dropped). Errors: "timed out after 2s", "connection closed
// before a line feed", "line exceeds 4096 bytes", or the socket's error.
Result<std::string> readHandoffLine(int fd, std::chrono::milliseconds deadline, size_t limit);

// Serves one connection on the calling task: reads the line, applies a link's
// play token and sends "deep-link:ready" ({}) to the page, shows the window
// and holds it on top, closes the connection, and after kStayOnTop lets the
// window go from the top. A failed read is logged and raises nothing.
void handleHandoff(shell::ShellContext& ctx, UniqueFd connection);

}  // namespace talvo::identity
