// A decoded JSON value for the canonical encoder: numbers are kept as the
// literal text they had, and objects as their members in input order (the
// encoder sorts them and lets a repeated key keep its last value).
// Internal to the canonical JSON encoder.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace talvo::install::canonical {

// An object member. Its own type, not a std::pair: a pair of the still
// incomplete Value inside Value does not compile with clang and libstdc++.
struct Member;

struct Value {
  enum class Kind { Null, True, False, Number, String, Array, Object };
  Kind kind = Kind::Null;
  std::string text;             // a number's literal or a string's content
  std::vector<Value> items;     // an array's elements
  std::vector<Member> members;  // an object's members, in input order
};

struct Member {
  std::string key;
  Value value;
};

inline constexpr size_t kMaxDepth = 1000;

// One JSON value from the start of `bytes`, and whether anything other than
// white space follows it. Errors: the decoder's text, "JSON nesting exceeds
// 1000 levels".
struct Decoded {
  Value value;
  bool trailingData = false;
};
Result<Decoded> decodeValue(std::string_view bytes);

}  // namespace talvo::install::canonical
