/*
 * Runs the studio's requests over the shared transport and hands back either the shaped answer or
 * the error unchanged. The GET, POST and PUT helpers all go through exchangeJSON with a method, an
 * optional body, a timeout and a size cap. They then decode the bytes into a record of the given
 * shape, or keep it as text in getRecordText. spriteEditorRequest builds its HttpRequest by hand
 * instead, so it can forward the body text unparsed and keep the reply as sent. base64 encodes
 * through OpenSSL's EVP_EncodeBlock.
 */
#include "studio/studio_requests.h"

#include <openssl/evp.h>

#include <utility>

#include "service/launcher_fetch.h"
#include "service/request_headers.h"
#include "service/response_error.h"
#include "service/talvo_transport.h"

namespace talvo::studio {

// Plain concatenation with no separator added, so `path` must begin with "/", as every caller's
// does.
std::string studioURL(const std::string& path) { return service::launcherAPIBase() + path; }

Result<EncodedJson> getRecordText(const std::string& url, const std::string& token, Seconds timeout, int64_t limit,
                                  Shape shape) {
  Result<std::string> bytes = service::exchangeJSON("GET", url, nullptr, token, timeout, limit);
  if (!bytes) return bytes.error();
  return shapeAnswerText(std::move(*bytes), shape);
}

Result<Json> getRecord(const std::string& url, const std::string& token, Seconds timeout, int64_t limit, Shape shape) {
  Result<std::string> bytes = service::exchangeJSON("GET", url, nullptr, token, timeout, limit);
  if (!bytes) return bytes.error();
  return shapeAnswer(std::move(*bytes), shape);
}

Result<Json> postRecord(const std::string& url, const Json& body, const std::string& token, Seconds timeout,
                        int64_t limit, Shape shape) {
  Result<std::string> bytes = service::exchangeJSON("POST", url, &body, token, timeout, limit);
  if (!bytes) return bytes.error();
  return shapeAnswer(std::move(*bytes), shape);
}

// Fixed to the shared operation timeout and 1 MiB; callers choose only the shape.
Result<Json> putRecord(const std::string& url, const Json& body, const std::string& token, Shape shape) {
  Result<std::string> bytes = service::exchangeJSON("PUT", url, &body, token, service::kOperationTimeout, kMiB);
  if (!bytes) return bytes.error();
  return shapeAnswer(std::move(*bytes), shape);
}

Result<EncodedJson> spriteEditorRequest(const std::string& method, const std::string& url, std::string body,
                                        const std::string& token) {
  service::HttpRequest request;
  request.method = method;
  request.url = url;
  request.headers = service::standardRequestHeaders(service::kAcceptJson, true, service::currentIdentity(), token);
  // Always sent: callers have checked the sign-in, and the services refuse a
  // request without the header the same way as one with an empty token.
  request.headers.set("Authorization", "Bearer " + token);
  request.body = std::move(body);
  request.timeout = kSpriteEditorTimeout;
  request.bodyLimit = kSpriteEditorLimit;
  request.errorBodyLimit = service::kRawErrorLimit;
  Result<service::HttpResponse> response = service::talvoTransport().RoundTrip(request);
  if (!response) return response.error();
  // Status is tested before the read error, so an error answer cut short still becomes the
  // services' message; below 400 a read error fails the call before the JSON check.
  if (response->status >= 400) {
    return service::launcherAPIResponseError(response->status, response->body, response->readError, token);
  }
  if (response->readError) return *response->readError;
  return EncodedJson::check(std::move(response->body));
}

std::string base64(const std::string& bytes) {
  // 4 output characters for each started group of 3 input bytes: 5 bytes reserve 8, and 0 bytes
  // reserve none.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // written is the number of characters produced; a negative value leaves an empty string.
  out.resize(written < 0 ? 0 : static_cast<size_t>(written));
  return out;
}

}  // namespace talvo::studio
