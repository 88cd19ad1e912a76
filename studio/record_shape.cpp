/*
 * Decodes a services answer into the record a Shape table describes, writing JSON text straight
 * from a simdjson DOM. shapeAnswerText parses the bytes, frees them and the parser, then
 * writeRecord walks the table field by field. writeValue checks each present value against its
 * Kind and writes it out, recursing into writeRecord for nested records. Type errors are thrown
 * from wrongType and turned into an Error at the single catch in shapeAnswerText. shapeAnswer and
 * shapeRecord both go through that same text path.
 */
#include "studio/record_shape.h"

#include <simdjson.h>

#include <stdexcept>

#include "base/json_text_writer.h"

namespace talvo::studio {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Thrown, not returned, so that nested writes can abandon the whole record from any depth;
// shapeAnswerText catches it.
[[noreturn]] void wrongType(const char* key) {
  throw std::invalid_argument(std::string("json: \"") + key + "\" has the wrong type");
}

// The names the page's messages have always used for a reply's type.
const char* typeName(const element& value) {
  // Anything not listed, meaning int64, uint64 and double, is reported as "number".
  switch (value.type()) {
    case element_type::ARRAY:
      return "array";
    case element_type::OBJECT:
      return "object";
    case element_type::STRING:
      return "string";
    case element_type::BOOL:
      return "boolean";
    case element_type::NULL_VALUE:
      return "null";
    default:
      return "number";
  }
}

// uint64 is accepted too, so a value such as 2^63, which simdjson holds as unsigned, passes as
// Int.
bool isInt(const element& v) { return v.is_int64() || v.is_uint64(); }
bool isNumber(const element& v) { return v.is_number(); }
bool isString(const element& v) { return v.is_string(); }
bool isBool(const element& v) { return v.is_bool(); }
bool isIntOrNull(const element& v) { return v.is_null() || isInt(v); }
bool isStringOrNull(const element& v) { return v.is_null() || v.is_string(); }

// Whether the value a field decodes `value` into is empty ("", [] or {}):
// such a value is left out of an `Absent::Omit` field.
bool decodesEmpty(const Field& field, const element& value) {
  // A non-object PassObject would be written as {}, so it counts as empty.
  if (field.kind == Kind::PassObject && !value.is_object()) return true;
  // A Record counts as empty only when its shape has no fields, whatever the reply holds.
  if (field.kind == Kind::Record) return field.shape.empty();
  if (value.is_string()) return std::string_view(value).empty();
  if (value.is_array()) return simdjson::dom::array(value).size() == 0;
  if (value.is_object()) return simdjson::dom::object(value).size() == 0;
  return false;
}

void writeRecord(const simdjson::dom::object* reply, Shape shape, JsonTextWriter& out);

// Every item is checked before the array is written, and the array then goes out as sent.
void writeList(const Field& field, const element& value, bool (*accepts)(const element&), JsonTextWriter& out) {
  if (!value.is_array()) wrongType(field.key);
  for (element item : simdjson::dom::array(value)) {
    if (!accepts(item)) wrongType(field.key);
  }
  out.value(value);
}

void writeChecked(const Field& field, const element& value, bool (*accepts)(const element&), JsonTextWriter& out) {
  if (!accepts(value)) wrongType(field.key);
  out.value(value);
}

void writeZero(Kind kind, JsonTextWriter& out) {
  switch (kind) {
    case Kind::Int:
    case Kind::Number:
      // Number writes the integer 0, not 0.0.
      out.integer(0);
      return;
    case Kind::String:
      out.string("");
      return;
    case Kind::Bool:
      out.boolean(false);
      return;
    case Kind::Object:
    case Kind::PassObject:
      out.beginObject();
      out.endObject();
      return;
    default:
      // This default also covers Any, whose absent value is null.
      out.null();  // lists, maps, records: null, which the front end reads as empty
  }
}

void writeValue(const Field& field, const element& value, JsonTextWriter& out) {
  switch (field.kind) {
    case Kind::Int:
      return writeChecked(field, value, isInt, out);
    case Kind::Number:
      return writeChecked(field, value, isNumber, out);
    case Kind::String:
      return writeChecked(field, value, isString, out);
    case Kind::Bool:
      return writeChecked(field, value, isBool, out);
    case Kind::IntList:
      return writeList(field, value, isInt, out);
    case Kind::NumberList:
      return writeList(field, value, isNumber, out);
    case Kind::StringList:
      return writeList(field, value, isString, out);
    case Kind::OptIntList:
      return writeList(field, value, isIntOrNull, out);
    case Kind::OptStringList:
      return writeList(field, value, isStringOrNull, out);
    case Kind::BoolMap:
      if (!value.is_object()) wrongType(field.key);
      for (simdjson::dom::key_value_pair member : simdjson::dom::object(value)) {
        if (!member.value.is_bool()) wrongType(field.key);
      }
      return out.value(value);
    case Kind::Object:
      // A lambda with no captures converts to the function pointer that writeChecked takes.
      return writeChecked(
          field, value, [](const element& v) { return v.is_object(); }, out);
    case Kind::PassObject:
      // The lenient case: never throws, and writes {} for any non-object.
      if (value.is_object()) return out.value(value);
      return writeZero(Kind::PassObject, out);
    case Kind::Any:
      return out.value(value);
    case Kind::Record: {
      if (!value.is_object()) wrongType(field.key);
      simdjson::dom::object record(value);
      return writeRecord(&record, field.shape, out);
    }
    case Kind::RecordList:
      if (!value.is_array()) wrongType(field.key);
      out.beginArray();
      for (element item : simdjson::dom::array(value)) {
        // A null item keeps its slot and becomes the record of absent values, so list positions
        // are preserved.
        if (item.is_null()) {
          writeRecord(nullptr, field.shape, out);
          continue;
        }
        if (!item.is_object()) wrongType(field.key);
        simdjson::dom::object record(item);
        writeRecord(&record, field.shape, out);
      }
      return out.endArray();
    case Kind::RecordMap:
      if (!value.is_object()) wrongType(field.key);
      out.beginObject();
      for (simdjson::dom::key_value_pair member : simdjson::dom::object(value)) {
        // Each map value must be an object; a null value fails here, unlike a null item in a
        // RecordList.
        if (!member.value.is_object()) wrongType(field.key);
        simdjson::dom::object record(member.value);
        out.key(member.key);
        writeRecord(&record, field.shape, out);
      }
      return out.endObject();
  }
  // Reached only for a Kind value outside those the switch names.
  wrongType(field.key);
}

// `reply` null: the record of absent values.
void writeRecord(const simdjson::dom::object* reply, Shape shape, JsonTextWriter& out) {
  // Keys come out in the shape's order, not the reply's, and reply keys that are not in the shape
  // are dropped.
  out.beginObject();
  for (const Field& field : shape) {
    element found;
    const bool present =
        reply != nullptr && reply->at_key(field.key).get(found) == simdjson::SUCCESS && !found.is_null();
    if (!present) {
      // Omit and OmitAbsent write nothing for an absent field.
      if (field.absent == Absent::Zero) {
        out.key(field.key);
        writeZero(field.kind, out);
      } else if (field.absent == Absent::Null) {
        out.key(field.key);
        out.null();
      }
      continue;
    }
    // The empty value is still run through writeValue into a throwaway writer. An Int field set to
    // "" counts as empty, yet still fails as the wrong type.
    if (field.absent == Absent::Omit && decodesEmpty(field, found)) {
      JsonTextWriter checked;  // an empty value is still checked for its type
      writeValue(field, found, checked);
      continue;
    }
    out.key(field.key);
    writeValue(field, found, out);
  }
  out.endObject();
}

}  // namespace

Result<EncodedJson> shapeAnswerText(std::string bytes, Shape shape) {
  const size_t size = bytes.size();
  // The parser reads a little past the end: with room there it reads the
  // bytes in place rather than from a copy.
  if (bytes.capacity() - size < simdjson::SIMDJSON_PADDING) bytes.reserve(size + simdjson::SIMDJSON_PADDING);
  // The document keeps the parsed values; the bytes and the parser's own
  // index of them go before the record is written, so a large answer never
  // has its bytes, its index and its record in memory at once.
  simdjson::dom::document document;
  element reply;
  {
    // The parser is scoped so its index is freed at the end of this block; the document keeps the
    // values.
    simdjson::dom::parser parser;
    if (simdjson::error_code failure = parser.parse_into_document(document, bytes).get(reply);
        failure != simdjson::SUCCESS) {
      return Error(std::string("json: ") + simdjson::error_message(failure));
    }
  }
  // Swapping with an empty string releases the capacity, which clear() would keep.
  std::string().swap(bytes);
  // Only null and an object are accepted at the top level; an array, for example, fails with "got
  // array".
  if (!reply.is_null() && !reply.is_object())
    return Error(std::string("json: expected an object, got ") + typeName(reply));
  // Catches wrongType and any other std::exception the writer throws, so a shape failure becomes
  // an Error.
  try {
    JsonTextWriter out(size);
    if (reply.is_null()) {
      writeRecord(nullptr, shape, out);
    } else {
      simdjson::dom::object record(reply);
      writeRecord(&record, shape, out);
    }
    return std::move(out).finish();
  } catch (const std::exception& failure) {
    return Error(failure.what());
  }
}

Result<Json> shapeAnswer(std::string bytes, Shape shape) {
  // Encodes first and parses the text afterwards, so every typed caller gets the same checks and
  // the same key order.
  Result<EncodedJson> text = shapeAnswerText(std::move(bytes), shape);
  if (!text) return text.error();
  return Json::parse(text->text());
}

Result<Json> shapeRecord(const Json& reply, Shape shape) {
  // The replace handler keeps invalid UTF-8 in the reply from throwing during the dump.
  return shapeAnswer(reply.dump(-1, ' ', false, Json::error_handler_t::replace), shape);
}

}  // namespace talvo::studio
