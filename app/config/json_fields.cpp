/*
 * Finds a key in a decoded object with member(), then converts its value to the caller's type.
 * Absent or null keys leave the output untouched, and range checks reject integers that would not
 * fit.
 */
#include "app/config/json_fields.h"

#include <limits>

namespace talvo {
namespace {

// The member `key` when `object` is an object holding it with a non-null value.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

template <class T>
bool readInteger(const Json& object, const char* key, T& out) {
  const Json* value = member(object, key);
  if (value == nullptr) return true;
  // An unsigned value is checked only against the maximum: 3000000000 exceeds an int's 2147483647,
  // so it is rejected and out keeps its value.
  if (value->is_number_unsigned()) {
    auto n = value->get<uint64_t>();
    if (n > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(n);
    return true;
  }
  // Signed values are checked against both ends before the cast, so -5 fits an int but not a type
  // whose minimum is 0.
  if (value->is_number_integer()) {
    auto n = value->get<int64_t>();
    if (n < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        n > static_cast<int64_t>(std::numeric_limits<T>::max())) {
      return false;
    }
    out = static_cast<T>(n);
    return true;
  }
  return false;
}

}  // namespace

bool readString(const Json& object, const char* key, std::string& out) {
  const Json* value = member(object, key);
  if (value == nullptr) return true;
  if (!value->is_string()) return false;
  out = value->get<std::string>();
  return true;
}

bool readBool(const Json& object, const char* key, bool& out) {
  const Json* value = member(object, key);
  if (value == nullptr) return true;
  if (!value->is_boolean()) return false;
  out = value->get<bool>();
  return true;
}

bool readInt(const Json& object, const char* key, int& out) { return readInteger(object, key, out); }

bool readInt64(const Json& object, const char* key, int64_t& out) { return readInteger(object, key, out); }

Json parseJsonQuietly(std::string_view bytes) {
  // With no callback and exceptions off, bad text yields a discarded value instead of throwing.
  return Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace talvo
