#include "shell/page_json.h"

namespace talvo::shell {

std::string encodePageJson(const Json& value) {
  try {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception&) {
    // With the replacing handler only an allocation failure is left.
    return "null";
  }
}

std::string pageText(std::string_view text) {
  try {
    // The replacing encoder does the UTF-8 repair; the parser undoes the
    // quoting and escapes of what it wrote.
    return Json::parse(encodePageJson(Json(std::string(text)))).get<std::string>();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace talvo::shell
