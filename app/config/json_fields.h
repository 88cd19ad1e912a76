// Typed reads of one key of a decoded JSON object, shared by the decoders of
// the configuration file, the appearance and the settings map.
//
// Each reader leaves `out` alone when the key is absent or null and returns
// true; it returns false (and leaves `out` alone) when the key holds a value
// of another type. Integers must be integer literals that fit the target
// type: 13.0 or 1e3 are not integers here.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"

namespace talvo {

bool readString(const Json& object, const char* key, std::string& out);
bool readBool(const Json& object, const char* key, bool& out);
bool readInt(const Json& object, const char* key, int& out);
bool readInt64(const Json& object, const char* key, int64_t& out);

// Parses `bytes` without throwing; a discarded value (is_discarded()) when the
// text is not JSON.
Json parseJsonQuietly(std::string_view bytes);

}  // namespace talvo
