// One streaming GET for a large file, on libcurl, handing the answer to a
// receiver as it arrives: first the final answer's status and headers, then
// its body in pieces of at most 64 KiB (libcurl's receive buffer is the one
// buffer of the download; nothing else holds the body).
//
// Why downloads don't go through the shared transport (service/transport.h):
// its body sink sees body bytes without the answer's status or final URL, so
// a download could not refuse a redirect or an error page before writing to
// its destination, and it has no stall limit, so a server that stops sending
// mid-file would hold the caller (and the lock it holds) for ever. Here the
// receiver decides at the answer, before any body byte, and a transfer that
// receives nothing for `stallTime` fails (CURLOPT_LOW_SPEED_LIMIT 1 byte/s
// over CURLOPT_LOW_SPEED_TIME). Everything else matches the transport:
// http and https only, proxies from the environment, the development build's
// connect-to entries and extra CA (service/dev_routing.h), 30 s to connect.
// Downloads are few and long, so they don't need its connection pool.
//
// Thread: runDownload blocks its caller and calls the receiver on that same
// thread. Any number may run at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "service/http_exchange.h"

namespace talvo::install {

struct DownloadAnswer {
  int status = 0;
  service::Headers headers;
  std::string effectiveUrl;    // after any redirects followed
  int64_t contentLength = -1;  // -1: not announced
};

class DownloadReceiver {
 public:
  virtual ~DownloadReceiver() = default;
  // The final answer, once, before any of its body. An error ends the
  // transfer at once.
  virtual Status answer(const DownloadAnswer& answer) = 0;
  // The next piece of the final answer's body. An error ends the transfer.
  virtual Status body(std::string_view piece) = 0;
};

struct DownloadRequest {
  std::string url;
  service::Headers headers;
  // Followed at most 10 times, and only to https (a redirect to anything
  // else fails the transfer). When false, a redirect is the final answer.
  bool followRedirects = true;
  std::chrono::seconds stallTime{60};
  // The whole transfer may take at most this long; zero: no limit of its own.
  std::chrono::seconds totalTime{0};
};

struct DownloadEnd {
  bool answered = false;         // the receiver got the final answer
  std::optional<Error> stopped;  // the receiver's error that ended the transfer
  std::optional<Error> failed;   // the transfer's own failure, libcurl's text on one line
  bool ok() const { return !stopped && !failed; }
};

// Success when `url` is an absolute URL libcurl can parse, else why not. Pure.
Status checkDownloadUrl(const std::string& url);

DownloadEnd runDownload(const DownloadRequest& request, DownloadReceiver& receiver);

}  // namespace talvo::install
