// The studio's requests to the services. Each runs one request on the
// calling thread through the shared transport (service/) and returns its
// answer or its error; nothing is retried.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/encoded_json.h"
#include "base/json.h"
#include "base/result.h"
#include "service/request_operations.h"
#include "studio/record_shape.h"

namespace talvo::studio {

using service::kMiB;
using Seconds = std::chrono::seconds;

// How long a studio read (a list, one record), a save and a publish's
// preview may take before the request fails.
constexpr Seconds kReadTimeout{10};
constexpr Seconds kSendTimeout{15};
constexpr Seconds kPreviewTimeout{30};

// The launcher API base followed by `path` (already escaped).
std::string studioURL(const std::string& path);

// JSON GET (or POST with `body`) of `url`, its answer decoded into a record
// of `shape`. `getRecordText` hands the record on as text: for answers too
// large to hold as a document.
Result<EncodedJson> getRecordText(const std::string& url, const std::string& token, Seconds timeout, int64_t limit,
                                  Shape shape);
Result<Json> getRecord(const std::string& url, const std::string& token, Seconds timeout, int64_t limit, Shape shape);
Result<Json> postRecord(const std::string& url, const Json& body, const std::string& token, Seconds timeout,
                        int64_t limit, Shape shape);
// JSON PUT: 15 seconds, 1 MiB.
Result<Json> putRecord(const std::string& url, const Json& body, const std::string& token, Shape shape);

// The largest answer spriteEditorRequest reads: 72 MiB.
inline constexpr int64_t kSpriteEditorLimit = 72 * kMiB;
inline constexpr Seconds kSpriteEditorTimeout{120};

// Sends `body`, JSON text the front end made, unchanged with `method` to
// `url` ("Content-Type" and "Accept" application/json, the client user
// agent, "Authorization" with `token`, the installation's identity headers;
// 120 seconds). Below status 400 the answer (at most 72 MiB) must be JSON and
// is handed on as the text the services sent, keys in their order; from 400
// on, at most 64 KiB of it become the services' error message. The body is
// taken by value so that a caller with a large one can move it in.
Result<EncodedJson> spriteEditorRequest(const std::string& method, const std::string& url, std::string body,
                                        const std::string& token);

// Standard Base64 with padding. Pure.
std::string base64(const std::string& bytes);

}  // namespace talvo::studio
