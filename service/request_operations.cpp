/*
 * Runs the request operations. operationRequest builds a request with the standard headers for the
 * current identity and an optional JSON body. exchangeJSON sends it through the process-wide
 * wrapper and sorts the answer into body bytes or one error. The POST, PUT and DELETE overloads
 * without a result type discard the body once the exchange succeeds. getRaw takes the same path
 * with raw accept types and separate limits for successful and error bodies.
 */
#include "service/request_operations.h"

#include "service/request_headers.h"
#include "service/response_error.h"
#include "service/talvo_transport.h"

namespace talvo::service {
namespace {

// The identity is read afresh for each request; a null body means no Content-Type and leaves the
// request body unset.
HttpRequest operationRequest(const char* method, const std::string& url, std::string_view accept, const Json* body,
                             const std::string& token, Timeout timeout) {
  HttpRequest request;
  request.method = method;
  request.url = url;
  request.headers = standardRequestHeaders(accept, body != nullptr, currentIdentity(), token);
  // Invalid UTF-8 in a string becomes U+FFFD instead of failing the request.
  if (body) request.body = body->dump(-1, ' ', false, Json::error_handler_t::replace);
  request.timeout = timeout;
  return request;
}

}  // namespace

Result<std::string> exchangeJSON(const char* method, const std::string& url, const Json* body, const std::string& token,
                                 Timeout timeout, int64_t limit) {
  HttpRequest request = operationRequest(method, url, kAcceptJson, body, token, timeout);
  request.bodyLimit = limit;
  Result<HttpResponse> response = talvoTransport().RoundTrip(request);
  if (!response) return response.error();
  // Status is checked before the read error, so an error answer that overran its limit still goes
  // to launcherAPIResponseError, which reports the read error together with the status.
  if (response->status >= 400) {
    return launcherAPIResponseError(response->status, response->body, response->readError, token);
  }
  // An answer below 400 whose body overran the limit or broke off fails with the read error alone,
  // e.g. a 2 MiB answer to a 1 MiB limit.
  if (response->readError) return *response->readError;
  return std::move(response->body);
}

Status postJSONWithLimit(const std::string& url, const Json& body, const std::string& token, Timeout timeout,
                         int64_t limit) {
  Result<std::string> bytes = exchangeJSON("POST", url, &body, token, timeout, limit);
  if (!bytes) return bytes.error();
  return okStatus();
}

Status putJSON(const std::string& url, const Json& body, const std::string& token) {
  // Uses the fixed 15 seconds and 1 MiB; the answer is read and checked, but its bytes are
  // dropped.
  Result<std::string> bytes = exchangeJSON("PUT", url, &body, token, kOperationTimeout, kMiB);
  if (!bytes) return bytes.error();
  return okStatus();
}

Status deleteJSON(const std::string& url, const Json& body, const std::string& token) {
  Result<std::string> bytes = exchangeJSON("DELETE", url, &body, token, kOperationTimeout, kMiB);
  if (!bytes) return bytes.error();
  return okStatus();
}

Result<std::string> getRaw(const std::string& url, const std::string& token) {
  HttpRequest request = operationRequest("GET", url, kAcceptRaw, nullptr, token, kOperationTimeout);
  // The success limit of 16 MiB lets images and files through, while an error body, which only
  // feeds the error line, is held to 64 KiB.
  request.bodyLimit = kRawLimit;
  request.errorBodyLimit = kRawErrorLimit;
  Result<HttpResponse> response = talvoTransport().RoundTrip(request);
  if (!response) return response.error();
  if (response->status >= 400) {
    return launcherAPIResponseError(response->status, response->body, response->readError, token);
  }
  if (response->readError) return *response->readError;
  return std::move(response->body);
}

}  // namespace talvo::service
