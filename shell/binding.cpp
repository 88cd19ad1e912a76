/*
 * Helpers kept out of the binding templates: a phrase naming a JSON value's kind for "expected X,
 * got Y" errors, and the error text that names the method and the argument.
 */
#include "shell/binding.h"

namespace talvo::shell::binding_detail {

std::string jsonTypeName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    default:
      return "an unsupported value";
  }
}

// The index arrives zero-based and is printed one-based, so index 0 of method "m" reads "m:
// argument 1: ...".
Error argumentError(const std::string& method, size_t index, const std::string& problem) {
  return Error(method + ": argument " + std::to_string(index + 1) + ": " + problem);
}

}  // namespace talvo::shell::binding_detail
