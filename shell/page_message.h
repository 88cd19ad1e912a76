// Reading the page's messages. A call's arguments may hold one very large
// string (a screenshot arrives as up to 14 MB of base64); the library's own
// document parser copies every string out of its token buffer into the
// value, which adds the whole text's size to the call's peak memory. Here
// each string and key is moved out of the parser instead.
#pragma once

#include <string_view>

#include "base/json.h"

namespace talvo::shell {

// The document `text` holds: the same value Json::parse gives (the last of
// duplicate keys counts), or a discarded value when `text` is not exactly
// one JSON value. Never throws; nesting depth costs heap, not stack. Any
// thread.
Json parsePageMessage(std::string_view text);

}  // namespace talvo::shell
