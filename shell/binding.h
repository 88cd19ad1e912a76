// Binding of an object's member functions for calls from the page.
//
// A bound method takes its arguments as one JSON array and answers with a
// JSON value or an error text. Decoding follows the parameter types and
// encoding follows the return type, so no method writes JSON by hand:
//
//   parameters  std::string, bool, integers, double, Json (as is), and any
//               record with a from_json overload;
//   returns     void (null), Status (null or error), Result<T> (T or error),
//               or a plain T (never an error); T may be EncodedJson, handed
//               to the page as the text it is.
//
// A wrong number of arguments or a wrongly typed argument is an error that
// names the method and the argument; it never reaches the method.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "shell/page_answer.h"

namespace talvo::shell {

struct BoundMethod {
  std::string name;
  // Runs the method on the calling thread. Never throws.
  std::function<Result<PageAnswer>(const Json& args)> invoke;
};

using MethodTable = std::vector<BoundMethod>;

namespace binding_detail {

std::string jsonTypeName(const Json& value);
Error argumentError(const std::string& method, size_t index, const std::string& problem);

template <class T>
Result<T> decodeArgument(const std::string& method, size_t index, const Json& value) {
  auto fail = [&](const std::string& expected) {
    return argumentError(method, index, "expected " + expected + ", got " + jsonTypeName(value));
  };
  if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return fail("a string");
    return value.template get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return fail("a boolean");
    return value.template get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    if (!value.is_number()) return fail("an integer");
    // Page numbers are doubles; accept any that holds a whole number in range.
    double number = value.template get<double>();
    if (value.is_number_integer()) {
      if (value.is_number_unsigned()) {
        auto u = value.template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          return argumentError(method, index, "integer out of range");
        }
        return static_cast<T>(u);
      }
      auto i = value.template get<std::int64_t>();
      if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (i > 0 && static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        return argumentError(method, index, "integer out of range");
      }
      return static_cast<T>(i);
    }
    if (!std::isfinite(number) || std::trunc(number) != number) return fail("an integer");
    if (number < static_cast<double>(std::numeric_limits<T>::min()) ||
        number > static_cast<double>(std::numeric_limits<T>::max())) {
      return argumentError(method, index, "integer out of range");
    }
    return static_cast<T>(number);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return fail("a number");
    return value.template get<T>();
  } else {
    try {
      return value.template get<T>();
    } catch (const std::exception& e) {
      return argumentError(method, index, e.what());
    }
  }
}

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

template <class T>
PageAnswer toAnswer(T&& value) {
  if constexpr (std::is_same_v<std::decay_t<T>, EncodedJson>) {
    return PageAnswer(std::forward<T>(value));
  } else {
    return PageAnswer(Json(std::forward<T>(value)));
  }
}

template <class R>
Result<PageAnswer> encodeReturn(R&& value) {
  using Plain = std::decay_t<R>;
  if constexpr (std::is_same_v<Plain, Status>) {
    if (!value.ok()) return value.error();
    return PageAnswer(Json(nullptr));
  } else if constexpr (IsResult<Plain>::value) {
    if (!value.ok()) return value.error();
    return toAnswer(std::forward<R>(value).value());
  } else {
    return toAnswer(std::forward<R>(value));
  }
}

template <class Obj, class R, class... Args, size_t... I>
Result<PageAnswer> invokeDecoded(const std::string& name, Obj& object, R (Obj::*method)(Args...), const Json& args,
                                 std::index_sequence<I...>) {
  std::tuple<Result<std::decay_t<Args>>...> decoded{decodeArgument<std::decay_t<Args>>(name, I, args[I])...};
  std::optional<Error> firstError;
  ((firstError || std::get<I>(decoded).ok() ? void() : void(firstError = std::get<I>(decoded).error())), ...);
  if (firstError) return *firstError;
  if constexpr (std::is_void_v<R>) {
    (object.*method)(std::move(std::get<I>(decoded)).value()...);
    return PageAnswer(Json(nullptr));
  } else {
    return encodeReturn((object.*method)(std::move(std::get<I>(decoded)).value()...));
  }
}

}  // namespace binding_detail

// Binds member functions of one object, which must outlive every call.
template <class Obj>
class MethodBinder {
 public:
  explicit MethodBinder(Obj& object) : object_(object) {}

  template <class R, class... Args>
  BoundMethod operator()(std::string name, R (Obj::*method)(Args...)) const {
    Obj* object = &object_;
    return BoundMethod{name, [object, method, name](const Json& args) -> Result<PageAnswer> {
                         if (!args.is_array()) return Error(name + ": arguments must be a JSON array");
                         if (args.size() != sizeof...(Args)) {
                           return Error(name + ": expected " + std::to_string(sizeof...(Args)) + " argument" +
                                        (sizeof...(Args) == 1 ? "" : "s") + ", got " + std::to_string(args.size()));
                         }
                         try {
                           return binding_detail::invokeDecoded(name, *object, method, args,
                                                                std::index_sequence_for<Args...>{});
                         } catch (const std::exception& e) {
                           return Error(name + ": " + e.what());
                         }
                       }};
  }

 private:
  Obj& object_;
};

}  // namespace talvo::shell
