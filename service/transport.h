// The shared transport: one pool of kept-alive connections for the whole
// process, so requests from any task reuse connections to the services.
//
// Why one multi handle rather than easy handles with a shared connection
// cache: libcurl does not support sharing connections between concurrently
// running threads (CURL_LOCK_DATA_CONNECT), and only a multi handle can cap
// connections per host. DNS results and TLS sessions are shared as well
// (curl_share.h).
//
// Who drives the multi handle: the calling threads themselves, one at a time.
// A caller that finds nobody driving becomes the driver: it runs every
// transfer under way (its own and those handed in by others) until its own is
// done, then hands the role to a caller still waiting. So a lone request runs
// on its caller's thread without any thread switch, and concurrent requests
// still share the pool. Transfer callbacks (including body sinks) therefore
// run on whichever caller's thread is driving at the time.
//
// Connection limits, all exact:
//   connections per host at most     8   CURLMOPT_MAX_HOST_CONNECTIONS; further
//                                        requests wait for a free connection
//   idle connections kept per host   8   follows from the cap above
//   idle connections kept, all hosts 32  CURLMOPT_MAXCONNECTS (the oldest idle
//                                        one is closed when a finished
//                                        transfer would exceed it)
//   idle connection time-out         90s CURLOPT_MAXAGE_CONN
// Proxies come from the environment (http_proxy, https_proxy, no_proxy), as
// libcurl does by default. Development builds add the connect-to entries and
// the extra CA of the build settings (dev_routing.h).
//
// Nothing is retried here, with one exception libcurl makes and we keep: a
// request whose kept-alive connection turns out to have been closed by the
// server, before any of the answer arrived, goes once more over a new
// connection, unless any of its body had gone out: a request with a body is
// never sent twice (see CurlExchange::onSeek).
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "service/curl_share.h"
#include "service/http_exchange.h"

namespace talvo::service {

class DevelopmentRouting;

struct TransportLimits {
  long maxConnectionsPerHost = 8;
  long maxIdleConnections = 32;
  std::chrono::seconds idleTimeout{90};
};

class Transport {
 public:
  // `routing` may be null.
  explicit Transport(TransportLimits limits = {}, std::unique_ptr<DevelopmentRouting> routing = nullptr);
  // Precondition: no send() is running.
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Runs one exchange and returns when it is over: the error when it failed
  // before the final answer's headers (libcurl's text on one line), else the
  // response (whose readError tells whether its body was read completely).
  // Blocks the calling thread; any number of threads may call it at once.
  // The request is only read. `headers` replaces the request's own headers.
  Result<HttpResponse> send(const HttpRequest& request);
  Result<HttpResponse> send(const HttpRequest& request, const Headers& headers);

 private:
  struct Handover;

  void drive(const Handover& mine);  // requires the driver role
  void adoptArrivals();              // requires the driver role
  void finish(CURL* easy, CURLcode code);
  void expireStuck();
  int pollTimeoutMs() const;

  TransportLimits limits_;
  std::unique_ptr<DevelopmentRouting> routing_;
  CurlShare share_;
  CURLM* multi_ = nullptr;

  std::mutex mutex_;                 // guards incoming_, driving_ and every Handover's outcome
  std::condition_variable changed_;  // a transfer ended or the driver role came free
  std::vector<Handover*> incoming_;  // handed in, not yet added to the multi handle
  bool driving_ = false;

  // Touched only by the caller that holds the driver role.
  std::unordered_map<CURL*, Handover*> active_;
};

// The process-wide transport, with the build's development routing in
// development builds. Made on first use and never destroyed, so requests
// still running on other threads at exit never find it gone.
Transport& sharedTransport();

}  // namespace talvo::service
