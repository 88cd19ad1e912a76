// Decoding an answer's bytes into a result record with nlohmann/json. The
// decoder's own text is the error, for bytes that aren't JSON (an empty body
// included) and for JSON of the wrong shape.
#pragma once

#include <exception>
#include <string_view>
#include <type_traits>

#include "base/json.h"
#include "base/result.h"

namespace talvo::service {

// T is Json (any JSON value) or any type with a from_json overload.
template <class T>
Result<T> decodeJSON(std::string_view bytes) {
  try {
    Json value = Json::parse(bytes);
    if constexpr (std::is_same_v<T, Json>) {
      return value;
    } else {
      return value.template get<T>();
    }
  } catch (const std::exception& failure) {
    return Error(failure.what());
  }
}

}  // namespace talvo::service
