// The wrapper every request of the launcher passes through on its way to the
// shared transport: it makes sure the services can recognise the launcher
// (the client user agent and "X-Talvo-Client-Release": "1") without ever
// changing the request its caller holds.
//
// The asset client is this wrapper used with a request's defaults: no time-out
// of its own (callers set one per request) and redirects followed, at most 10.
// Clients that must not follow redirects set followRedirects to false on
// their requests.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "service/http_exchange.h"
#include "service/transport.h"

namespace talvo::service {

// "Talvo-Launcher-Next/" followed by the launcher version.
std::string clientUserAgent();

// The headers the wrapper sends for a request that carries `headers`, or
// nothing when they pass unchanged: a "User-Agent" containing "talvo" (any
// case) and an "X-Talvo-Client-Release" of exactly "1". Otherwise a copy with
// the client user agent (unless the caller's own already names the product)
// and the release header set.
std::optional<Headers> talvoClientHeaders(const Headers& headers);

struct talvoUserAgentTransport {
  Transport& base;  // the transport requests are passed to; outlives the wrapper

  // Sends `request` (or a copy with the headers above) through `base`.
  // Blocks the calling thread; any thread.
  Result<HttpResponse> RoundTrip(const HttpRequest& request) const;
};

// The process-wide wrapper over sharedTransport(), made on first use.
const talvoUserAgentTransport& talvoTransport();

}  // namespace talvo::service
