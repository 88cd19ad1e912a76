/*
 * Builds compact JSON text in out_ as the caller calls the piece methods in document order. Every
 * value passes through beginValue, which places the comma and flags a value out of place, and then
 * endValue, which marks a comma as due and, at depth zero, the top value as complete. open_ is the
 * stack of containers still open, and afterKey_ records that a name was just written. Mistakes are
 * not reported at once: misplaced_ remembers them and finish turns them into an error.
 */
#include "base/json_text_writer.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>

#include "base/json_string.h"

namespace talvo {

JsonTextWriter::JsonTextWriter(size_t expectedSize) { out_.reserve(expectedSize); }

void JsonTextWriter::beginValue() {
  // A value is out of place after the top value is complete, or inside an object without a name
  // before it; the text is still written, and finish then fails.
  if (done_ || (!open_.empty() && open_.back() == Container::Object && !afterKey_)) misplaced_ = true;
  // After a name the comma was already placed by key(). For {"a":1,"b":2}, key("b") writes the
  // comma and 2 follows the colon directly.
  if (needComma_ && !afterKey_) out_ += ',';
  afterKey_ = false;
}

void JsonTextWriter::endValue() {
  needComma_ = true;
  if (open_.empty()) done_ = true;
}

void JsonTextWriter::beginObject() {
  beginValue();
  out_ += '{';
  open_.push_back(Container::Object);
  needComma_ = false;
}

void JsonTextWriter::endObject() {
  // An object whose last name still waits for its value cannot close.
  if (open_.empty() || open_.back() != Container::Object || afterKey_) {
    misplaced_ = true;
    return;
  }
  out_ += '}';
  open_.pop_back();
  endValue();
}

void JsonTextWriter::beginArray() {
  beginValue();
  out_ += '[';
  open_.push_back(Container::Array);
  needComma_ = false;
}

void JsonTextWriter::endArray() {
  if (open_.empty() || open_.back() != Container::Array) {
    misplaced_ = true;
    return;
  }
  out_ += ']';
  open_.pop_back();
  endValue();
}

void JsonTextWriter::key(std::string_view name) {
  if (open_.empty() || open_.back() != Container::Object || afterKey_) misplaced_ = true;
  if (needComma_) out_ += ',';
  appendJsonString(out_, name);
  out_ += ':';
  afterKey_ = true;
  needComma_ = false;
}

void JsonTextWriter::string(std::string_view text) {
  beginValue();
  appendJsonString(out_, text);
  endValue();
}

void JsonTextWriter::integer(int64_t number) {
  beginValue();
  char digits[24];
  // to_chars returns the end of what it wrote; 24 chars hold the longest int64, 19 digits and a
  // sign.
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  endValue();
}

void JsonTextWriter::number(uint64_t number) {
  beginValue();
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  endValue();
}

void JsonTextWriter::number(double number) {
  beginValue();
  if (!std::isfinite(number)) {
    out_ += "null";  // JSON has no spelling for these; a parsed value never holds one
  } else {
    char digits[32];
    // With no format given, to_chars writes the shortest text that reads back as the same double,
    // so 2.0 becomes "2" and 1e300 keeps its exponent.
    char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    std::string_view written(digits, static_cast<size_t>(end - digits));
    out_ += written;
    // The shortest form of 2.0 is "2": keep a fractional number fractional.
    if (written.find_first_of(".e") == std::string_view::npos) out_ += ".0";
  }
  endValue();
}

void JsonTextWriter::boolean(bool value) {
  beginValue();
  out_ += value ? "true" : "false";
  endValue();
}

void JsonTextWriter::null() {
  beginValue();
  out_ += "null";
  endValue();
}

void JsonTextWriter::value(const simdjson::dom::element& element) {
  using simdjson::dom::element_type;
  switch (element.type()) {
    case element_type::ARRAY:
      beginArray();
      for (simdjson::dom::element item : simdjson::dom::array(element)) value(item);
      endArray();
      return;
    case element_type::OBJECT:
      beginObject();
      for (simdjson::dom::key_value_pair member : simdjson::dom::object(element)) {
        key(member.key);
        value(member.value);
      }
      endObject();
      return;
    case element_type::INT64:
      integer(int64_t(element));
      return;
    case element_type::UINT64:
      number(uint64_t(element));
      return;
    case element_type::DOUBLE:
      number(double(element));
      return;
    case element_type::STRING:
      string(std::string_view(element));
      return;
    case element_type::BOOL:
      boolean(bool(element));
      return;
    case element_type::NULL_VALUE:
      null();
      return;
  }
  // Reached only for a type the switch does not name; nothing is written and finish fails.
  misplaced_ = true;
}

Result<EncodedJson> JsonTextWriter::finish() && {
  // done_ is false both when nothing was written and when a container was never closed.
  if (misplaced_ || !open_.empty() || !done_) return Error("json: an incomplete or misplaced value was written");
  return EncodedJson(std::move(out_));
}

}  // namespace talvo
