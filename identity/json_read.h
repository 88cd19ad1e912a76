// Typed reads for the decoders of the services' answers in this folder. Each
// leaves `out` alone when the key is absent or null and throws
// std::invalid_argument ("json: \"<key>\" has the wrong type") when the key
// holds another type; decodeJSON (service/json_decode.h) turns the throw into
// the decoding error.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json.h"

namespace talvo::identity::json_read {

// True for an object, false for null; throws for anything else.
bool isRecord(const Json& json);

void string(const Json& object, const char* key, std::string& out);
void boolean(const Json& object, const char* key, bool& out);
void int64(const Json& object, const char* key, int64_t& out);
void stringList(const Json& object, const char* key, std::vector<std::string>& out);
// A string that may be null: absent or null gives nothing.
void nullableString(const Json& object, const char* key, std::optional<std::string>& out);

// Decodes the member `key` into `out` through its from_json; absent or null
// leaves it alone.
template <class Record>
void record(const Json& object, const char* key, Record& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return;
  from_json(*found, out);
}

// Decodes the array `key` element by element through from_json; absent or
// null leaves `out` alone; anything but an array throws.
template <class Record>
void recordList(const Json& object, const char* key, std::vector<Record>& out) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return;
  if (!found->is_array()) throw std::invalid_argument(std::string("json: \"") + key + "\" has the wrong type");
  std::vector<Record> items;
  for (const Json& item : *found) {
    Record record{};
    from_json(item, record);
    items.push_back(std::move(record));
  }
  out = std::move(items);
}

}  // namespace talvo::identity::json_read
