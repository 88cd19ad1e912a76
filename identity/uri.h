// URI parsing for links and web addresses, by GLib's RFC 3986 parser.
// Pure; any thread.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace talvo::identity {

struct ParsedUri {
  std::string scheme;                // lower case
  std::string host;                  // empty when the URI has none (or an empty one)
  std::optional<std::string> query;  // still percent-encoded; nothing when absent
  std::string normalized;            // the URI written out again, scheme in lower case
};

// Parses an absolute URI. The error is the parser's text, which may quote
// a malformed host or port but never the path or query.
Result<ParsedUri> parseUri(const std::string& text);

// The first value of the parameter `name` in an encoded query, decoded the
// web-form way ("+" is a blank); nothing when the parameter is absent.
Result<std::optional<std::string>> firstQueryValue(const std::string& query, const std::string& name);

}  // namespace talvo::identity
