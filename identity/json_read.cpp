/*
 * Typed member reads. The scalar ones delegate to readString, readBool and readInt64 and turn a
 * false answer into the shared "wrong type" throw; the list and nullable ones inspect the member
 * themselves.
 */
#include "identity/json_read.h"

#include <stdexcept>

#include "app/config/json_fields.h"

namespace talvo::identity::json_read {
namespace {

// Names the key only, never the value it held.
[[noreturn]] void wrongType(const char* key) {
  throw std::invalid_argument(std::string("json: \"") + key + "\" has the wrong type");
}

}  // namespace

bool isRecord(const Json& json) {
  if (json.is_null()) return false;
  if (!json.is_object()) throw std::invalid_argument("json: expected an object, got " + std::string(json.type_name()));
  return true;
}

void string(const Json& object, const char* key, std::string& out) {
  if (!readString(object, key, out)) wrongType(key);
}

void boolean(const Json& object, const char* key, bool& out) {
  if (!readBool(object, key, out)) wrongType(key);
}

void int64(const Json& object, const char* key, int64_t& out) {
  if (!readInt64(object, key, out)) wrongType(key);
}

// Collects into a temporary and assigns only once every element has proved a string, so a throw
// on, say, the third element leaves `out` as it was.
void stringList(const Json& object, const char* key, std::vector<std::string>& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return;
  if (!found->is_array()) wrongType(key);
  std::vector<std::string> items;
  for (const Json& item : *found) {
    if (!item.is_string()) wrongType(key);
    items.push_back(item.get<std::string>());
  }
  out = std::move(items);
}

// Unlike the other reads, an absent or null member resets `out` to empty rather than leaving it as
// it was.
void nullableString(const Json& object, const char* key, std::optional<std::string>& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    out.reset();
    return;
  }
  if (!found->is_string()) wrongType(key);
  out = found->get<std::string>();
}

}  // namespace talvo::identity::json_read
