// The canonical JSON form of signed release documents: the one text a
// document must have byte for byte before its content is believed.
//
//   - no white space outside strings;
//   - object members sorted by the UTF-8 bytes of their keys (a key given
//     twice keeps its last value, so a document with duplicates is never
//     canonical);
//   - numbers exactly as their literal text appeared (1.0, 1e2 and -0 stay);
//   - strings escaped as `appendJsonString` (base/json_string.h) escapes them;
//   - arrays in their order; true, false and null as literals;
//   - one line feed at the end.
//
// Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::install {

// Decodes one JSON value from `bytes` (numbers kept as their literal text)
// and writes it in canonical form. Errors: the decoder's text for bytes that
// are not JSON, "JSON contains trailing data" when anything but white space
// follows the value, "JSON nesting exceeds 1000 levels".
Result<std::string> canonicalJSON(std::string_view bytes);

}  // namespace talvo::install
