// The one JSON string escaper of the launcher's own writers: the canonical
// form of signed release documents and the JSON text relayed to the page.
//
// Strings are escaped with \" \\ \b \t \n \f \r, \u00XX for the other bytes
// below 0x20, \u003c \u003e \u0026 for < > &, \u2028 and \u2029 for those two
// characters, \ufffd for every byte that is not valid UTF-8, and nothing else
// (non-ASCII letters and "/" stand as they are). The result is valid JSON and
// valid UTF-8 whatever `text` holds, and safe inside HTML and script too.
//
// Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvo {

// Appends `text` as a JSON string, quotes included.
void appendJsonString(std::string& out, std::string_view text);

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when
// its first byte does not begin one (overlong forms, surrogates and code
// points past U+10FFFF included).
size_t utf8SequenceLength(std::string_view text);

}  // namespace talvo
