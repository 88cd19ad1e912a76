#include "base/encoded_json.h"

#include <simdjson.h>

namespace talvo {

Result<EncodedJson> EncodedJson::check(std::string text) {
  // The parser reads a little past the end; with the room already there it
  // parses the text in place instead of copying it.
  if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING)
    text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  simdjson::dom::parser parser;
  simdjson::error_code failure = parser.parse(text).error();
  if (failure != simdjson::SUCCESS) return Error(std::string("json: ") + simdjson::error_message(failure));
  return EncodedJson(std::move(text));
}

}  // namespace talvo
