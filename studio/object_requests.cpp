/*
 * Runs one request through the shared transport and accepts its answer only as a JSON object: a
 * transport failure passes through unchanged, a parse failure carries the parser's text, and any
 * other JSON type is named in the error.
 */
#include "studio/object_requests.h"

#include <exception>

#include "service/request_operations.h"

namespace talvo::studio {

Result<Json> exchangeObject(const char* method, const std::string& url, const Json* body, const std::string& token,
                            Seconds timeout, int64_t limit) {
  Result<std::string> bytes = service::exchangeJSON(method, url, body, token, timeout, limit);
  if (!bytes) return bytes.error();
  Json answer;
  try {
    answer = Json::parse(*bytes);
  } catch (const std::exception& failure) {
    return Error(failure.what());
  }
  if (!answer.is_object()) return Error(std::string("json: expected an object, got ") + answer.type_name());
  return answer;
}

}  // namespace talvo::studio
