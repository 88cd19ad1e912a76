// Support tickets on the services: the player's list, one conversation,
// replies, screenshot uploads and closing or reopening. Every reference and
// request id is checked, and the token is required, before anything is
// sent; ticket documents pass through as the services send them.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace talvo::support {

// GET of the list (10 s, 1 MiB). Without a token: "sign in to view tickets".
Result<Json> getSupportTickets(const std::string& token);

// GET of one ticket (10 s, 1 MiB). "invalid ticket reference", then "not
// signed in" without a token.
Result<Json> getSupportTicket(const std::string& reference, const std::string& token);

// POST {"body", "request_id"} to the ticket's messages (15 s); the body is
// redacted with the token first. "invalid ticket reference", "invalid
// request ID", "not signed in".
Status replySupportTicket(const std::string& reference, const std::string& body, const std::string& requestId,
                          const std::string& token);

// Multipart POST to the ticket's attachments (45 s): "request_id", then the
// decoded image as the file "screenshots[]" named "screenshot.png" whatever
// its type. "invalid ticket or screenshot size" (reference, or base64 text
// over 14680064 characters), "invalid request ID", "screenshot must be at
// most 10 MB", "not signed in".
Status uploadSupportScreenshot(const std::string& reference, std::string_view base64, const std::string& requestId,
                               const std::string& token);

// PATCH {"status": "closed"} or {"status": "open"} (15 s). "invalid ticket
// reference", "not signed in".
Status setSupportTicketClosed(const std::string& reference, bool closed, const std::string& token);

}  // namespace talvo::support
