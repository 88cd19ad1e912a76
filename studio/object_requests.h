// Requests whose answer travels to the page as the services' own JSON object,
// unshaped: the drop and placement catalogues, whose records the services
// own field by field. Each runs one request on the calling thread through
// the shared transport; nothing is retried.
#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"
#include "studio/studio_requests.h"

namespace talvo::studio {

// `method` ("GET", "POST", "DELETE") of `url` with `body` (null: none),
// its answer decoded as JSON. An answer that is not a JSON object fails with
// "json: expected an object, got <type>".
Result<Json> exchangeObject(const char* method, const std::string& url, const Json* body, const std::string& token,
                            Seconds timeout, int64_t limit);

}  // namespace talvo::studio
