#include "studio/record_shape.h"

#include <stdexcept>

namespace talvo::studio {
namespace {

[[noreturn]] void wrongType(const char* key) {
  throw std::invalid_argument(std::string("json: \"") + key + "\" has the wrong type");
}

bool isEmpty(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  if (value.is_array() || value.is_object()) return value.empty();
  return false;
}

Json shapeOrThrow(const Json& reply, Shape shape);

void checkList(const Field& field, const Json& value, bool (*element)(const Json&)) {
  if (!value.is_array()) wrongType(field.key);
  for (const Json& item : value) {
    if (!element(item)) wrongType(field.key);
  }
}

bool isInt(const Json& v) { return v.is_number_integer(); }
bool isNumber(const Json& v) { return v.is_number(); }
bool isString(const Json& v) { return v.is_string(); }
bool isBool(const Json& v) { return v.is_boolean(); }
bool isIntOrNull(const Json& v) { return v.is_null() || v.is_number_integer(); }
bool isStringOrNull(const Json& v) { return v.is_null() || v.is_string(); }

Json zeroOf(Kind kind) {
  switch (kind) {
    case Kind::Int:
    case Kind::Number:
      return 0;
    case Kind::String:
      return "";
    case Kind::Bool:
      return false;
    case Kind::Object:
    case Kind::PassObject:
      return Json::object();
    default:
      return nullptr;  // lists, maps, records: null, which the front end reads as empty
  }
}

Json decodeValue(const Field& field, const Json& value) {
  switch (field.kind) {
    case Kind::Int:
      if (!isInt(value)) wrongType(field.key);
      return value;
    case Kind::Number:
      if (!isNumber(value)) wrongType(field.key);
      return value;
    case Kind::String:
      if (!isString(value)) wrongType(field.key);
      return value;
    case Kind::Bool:
      if (!isBool(value)) wrongType(field.key);
      return value;
    case Kind::IntList:
      checkList(field, value, isInt);
      return value;
    case Kind::NumberList:
      checkList(field, value, isNumber);
      return value;
    case Kind::StringList:
      checkList(field, value, isString);
      return value;
    case Kind::OptIntList:
      checkList(field, value, isIntOrNull);
      return value;
    case Kind::OptStringList:
      checkList(field, value, isStringOrNull);
      return value;
    case Kind::BoolMap:
      if (!value.is_object()) wrongType(field.key);
      for (const auto& item : value.items()) {
        if (!item.value().is_boolean()) wrongType(field.key);
      }
      return value;
    case Kind::Object:
      if (!value.is_object()) wrongType(field.key);
      return value;
    case Kind::PassObject:
      return value.is_object() ? value : Json::object();
    case Kind::Any:
      return value;
    case Kind::Record:
      if (!value.is_object()) wrongType(field.key);
      return shapeOrThrow(value, field.shape);
    case Kind::RecordList: {
      if (!value.is_array()) wrongType(field.key);
      Json list = Json::array();
      for (const Json& item : value) {
        if (item.is_null()) {
          list.push_back(shapeOrThrow(Json::object(), field.shape));
          continue;
        }
        if (!item.is_object()) wrongType(field.key);
        list.push_back(shapeOrThrow(item, field.shape));
      }
      return list;
    }
    case Kind::RecordMap: {
      if (!value.is_object()) wrongType(field.key);
      Json map = Json::object();
      for (const auto& item : value.items()) {
        if (!item.value().is_object()) wrongType(field.key);
        map[item.key()] = shapeOrThrow(item.value(), field.shape);
      }
      return map;
    }
  }
  wrongType(field.key);
}

Json shapeOrThrow(const Json& reply, Shape shape) {
  Json record = Json::object();
  for (const Field& field : shape) {
    auto found = reply.find(field.key);
    const bool present = found != reply.end() && !found->is_null();
    if (!present) {
      if (field.absent == Absent::Zero) record[field.key] = zeroOf(field.kind);
      if (field.absent == Absent::Null) record[field.key] = nullptr;
      continue;
    }
    Json value = decodeValue(field, *found);
    if (field.absent == Absent::Omit && isEmpty(value)) continue;
    record[field.key] = std::move(value);
  }
  return record;
}

}  // namespace

Result<Json> shapeRecord(const Json& reply, Shape shape) {
  if (reply.is_null()) return shapeOrThrow(Json::object(), shape);
  if (!reply.is_object()) return Error("json: expected an object, got " + std::string(reply.type_name()));
  try {
    return shapeOrThrow(reply, shape);
  } catch (const std::exception& failure) {
    return Error(failure.what());
  }
}

Result<Json> shapeAnswer(const std::string& bytes, Shape shape) {
  Json reply;
  try {
    reply = Json::parse(bytes);
  } catch (const std::exception& failure) {
    return Error(failure.what());
  }
  return shapeRecord(reply, shape);
}

}  // namespace talvo::studio
