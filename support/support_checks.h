// The checks every support operation makes before anything is sent: ticket
// references, request ids and screenshots. Pure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::support {

// 8 to 32 characters, each an upper-case letter A-Z or a digit.
bool isTicketReference(std::string_view reference);

// A UUID of any version in its 8-4-4-4-12 hexadecimal form (either case).
bool isRequestId(std::string_view id);

inline constexpr size_t kMaxScreenshotBytes = 10485760;   // 10 MiB decoded
inline constexpr size_t kMaxScreenshotBase64 = 14680064;  // its base64 text, with room to spare

// Standard base64 (with padding) decoded: "screenshot must be at most 10 MB"
// for text that isn't standard base64 or decodes to more than 10 MiB. The
// caller checks kMaxScreenshotBase64 first.
Result<std::string> decodeScreenshot(std::string_view base64);

}  // namespace talvo::support
