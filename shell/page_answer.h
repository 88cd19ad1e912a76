// What a bound call answers the page: a JSON value, or JSON text already
// checked (base/encoded_json.h), which large answers use so that no document
// of them is built only to be written out again.
#pragma once

#include <string>
#include <variant>

#include "base/encoded_json.h"
#include "base/json.h"

namespace talvo::shell {

class PageAnswer {
 public:
  PageAnswer(Json value) : answer_(std::move(value)) {}       // NOLINT(google-explicit-constructor)
  PageAnswer(EncodedJson text) : answer_(std::move(text)) {}  // NOLINT(google-explicit-constructor)

  // The answer as the page receives it: compact JSON in valid UTF-8 (text
  // already checked is handed on as it is). Never throws. Any thread.
  std::string encode() &&;

  // The answer as a value, for callers that look into it (tests, benchmarks).
  Json json() const;

 private:
  std::variant<Json, EncodedJson> answer_;
};

}  // namespace talvo::shell
