// One HTTP exchange as the service client sees it: the request a caller
// builds and the answer the transport hands back. Plain values; no I/O.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/http.h"

namespace talvo::service {

// Header names keep their case; lookups ignore it.
using Headers = shell::Headers;

// One field of a multipart/form-data body.
struct FormPart {
  std::string name;
  std::string fileName;     // set: a file field with this file name
  std::string contentType;  // set: the part's own Content-Type
  std::string data;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // absolute http or https URL
  Headers headers;
  // Sent with a Content-Length when present, even when empty.
  std::optional<std::string> body;
  // Non-empty: the body is this multipart/form-data form instead; libcurl
  // builds it (with a random boundary) and sets the request's Content-Type.
  // Its bytes are read straight from here, never copied. `body` must be unset.
  std::vector<FormPart> form;
  // The whole exchange: waiting for a connection, connecting, sending and
  // reading the complete answer. Zero means no time-out of its own.
  std::chrono::milliseconds timeout{0};
  bool followRedirects = true;
  int maxRedirects = 10;
  // The answer's body may hold at most this many bytes; one byte more ends
  // the transfer with the read error "response body exceeds %d bytes".
  // Unset: no limit. Negative: the request is refused before it is sent.
  std::optional<int64_t> bodyLimit;
  // For answers with status 400 or above: keep at most this many bytes and
  // stop reading silently, instead of applying bodyLimit.
  std::optional<int64_t> errorBodyLimit;
  // When set, body bytes go here instead of into the response (bodyLimit
  // still counts them). Runs on whichever caller's thread drives the
  // transport at the time (transport.h), so it must be quick and must not
  // send requests itself; an error stops the transfer and becomes the
  // response's read error.
  std::function<Status(std::string_view piece)> bodySink;
};

struct HttpResponse {
  int status = 0;
  Headers headers;   // of the final answer, after any redirects followed
  std::string body;  // empty when the request had a bodySink
  std::string effectiveUrl;
  int redirectCount = 0;  // redirects followed on the way
  // The answer's headers arrived but its body could not be read completely:
  // over the limit, cut off, timed out, or stopped by the body sink.
  std::optional<Error> readError;
};

}  // namespace talvo::service
