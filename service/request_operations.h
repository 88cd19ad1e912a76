// The request operations: every JSON call of the launcher to the services.
//
// Each runs one request on the calling thread through the process-wide
// wrapper over the shared transport, with the standard request headers
// (request_headers.h), a time-out on the whole exchange and a limit on the
// answer's body, and returns when it is done. Redirects are followed (at most
// 10). Nothing is retried. An empty token sends no "Authorization" header.
//
// Errors, all one line:
//   a sending failure (no connection, name resolution, TLS, time-out): the
//     transport's own text;
//   status 400 or above: launcherAPIResponseError (response_error.h);
//   a body that can't be read: its read error, e.g. "response body exceeds
//     1048576 bytes";
//   an answer that doesn't decode into the result: the JSON decoder's text.
//
// Overloads without a result type don't decode the answer ("none"); the
// templates decode it into T, a record with from_json or Json for any value.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "service/json_decode.h"

namespace talvo::service {

using Timeout = std::chrono::milliseconds;

inline constexpr int64_t kMiB = 1048576;
inline constexpr Timeout kOperationTimeout = std::chrono::seconds(15);  // putJSON, deleteJSON, getRaw
inline constexpr int64_t kRawLimit = 16 * kMiB;
inline constexpr int64_t kRawErrorLimit = 64 * 1024;

// The answer's body bytes of a successful exchange (status below 400, body
// read completely), or its error as listed above. The one core of the JSON
// operations; `body` null sends none.
Result<std::string> exchangeJSON(const char* method, const std::string& url, const Json* body, const std::string& token,
                                 Timeout timeout, int64_t limit);

// POST of `body` as JSON; the caller's time-out and limit.
Status postJSONWithLimit(const std::string& url, const Json& body, const std::string& token, Timeout timeout,
                         int64_t limit);
template <class T>
Result<T> postJSONWithLimit(const std::string& url, const Json& body, const std::string& token, Timeout timeout,
                            int64_t limit) {
  Result<std::string> bytes = exchangeJSON("POST", url, &body, token, timeout, limit);
  if (!bytes) return bytes.error();
  return decodeJSON<T>(*bytes);
}

// PUT of `body` as JSON; 15 seconds, 1 MiB.
Status putJSON(const std::string& url, const Json& body, const std::string& token);
template <class T>
Result<T> putJSON(const std::string& url, const Json& body, const std::string& token) {
  Result<std::string> bytes = exchangeJSON("PUT", url, &body, token, kOperationTimeout, kMiB);
  if (!bytes) return bytes.error();
  return decodeJSON<T>(*bytes);
}

// DELETE with `body` as JSON; 15 seconds, 1 MiB.
Status deleteJSON(const std::string& url, const Json& body, const std::string& token);
template <class T>
Result<T> deleteJSON(const std::string& url, const Json& body, const std::string& token) {
  Result<std::string> bytes = exchangeJSON("DELETE", url, &body, token, kOperationTimeout, kMiB);
  if (!bytes) return bytes.error();
  return decodeJSON<T>(*bytes);
}

// GET without a body, always decoded; the caller's time-out and limit.
template <class T>
Result<T> getJSONWithLimit(const std::string& url, const std::string& token, Timeout timeout, int64_t limit) {
  Result<std::string> bytes = exchangeJSON("GET", url, nullptr, token, timeout, limit);
  if (!bytes) return bytes.error();
  return decodeJSON<T>(*bytes);
}

// GET of raw bytes (images, files); 15 seconds. Below status 400 the body,
// at most 16 MiB; from 400 on, launcherAPIResponseError with at most the
// first 64 KiB of the answer.
Result<std::string> getRaw(const std::string& url, const std::string& token);

}  // namespace talvo::service
