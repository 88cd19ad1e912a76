// Writes one JSON value as compact text, piece by piece, so records shaped out
// of a large answer go straight to text instead of being built as documents
// first. Only valid JSON comes out: names and texts are escaped
// (base/json_string.h), parsed values are written from what the parser
// checked, and a piece out of place (a name outside an object, a second value
// at the top, an unclosed container) makes `finish` fail.
//
// One writer per value; not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/encoded_json.h"
#include "base/result.h"

namespace simdjson::dom {
class element;
}

namespace talvo {

class JsonTextWriter {
 public:
  // `expectedSize` reserves room for the text up front.
  explicit JsonTextWriter(size_t expectedSize = 0);

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // A member's name; the member's value is the next piece written.
  void key(std::string_view name);

  void string(std::string_view text);
  void integer(int64_t number);
  void boolean(bool value);
  void null();
  // A value of a parsed document, whole: numbers as the parser read them
  // (a fractional number stays fractional), objects with their members in
  // their order.
  void value(const simdjson::dom::element& element);

  // The text, when exactly one complete value was written.
  Result<EncodedJson> finish() &&;

 private:
  enum class Container : char { Object, Array };

  // Called before every value: places the comma and checks a value may
  // stand here.
  void beginValue();
  // Called after every value.
  void endValue();
  void number(uint64_t number);
  void number(double number);

  std::string out_;
  std::vector<Container> open_;
  bool needComma_ = false;
  bool afterKey_ = false;
  bool done_ = false;  // the top-level value is complete
  bool misplaced_ = false;
};

}  // namespace talvo
