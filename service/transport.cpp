/*
 * Runs every caller's libcurl transfer on one multi handle without a thread of its own. Each
 * caller queues its transfer, and a waiting caller that finds no driver drives the multi handle
 * until its own transfer is done, then hands the role on. Handover records carry results back
 * under the mutex; active_ maps easy handles to them and is touched only by the current driver.
 * The driver also ends transfers still running past their time-out plus a grace period.
 */
#include "service/transport.h"

#include <algorithm>
#include <cstdlib>

#include "build_settings.h"
#include "service/curl_exchange.h"
#include "service/dev_routing.h"

namespace talvo::service {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl times out what it runs, but not always a request still waiting for
// a free connection; the driver ends those itself, this long after their
// time-out.
constexpr auto kWaitingGrace = std::chrono::milliseconds(250);
// The longest wait in curl_multi_poll when no transfer has a deadline; a wakeup from a new caller
// cuts it short.
constexpr int kIdlePollMs = 1000;

}  // namespace

// One caller's transfer. Lives on the caller's stack until `done`.
struct Transport::Handover {
  CURL* easy = nullptr;
  // Stays at max for a request without a time-out, which this transport then never expires.
  Clock::time_point giveUpAt = Clock::time_point::max();
  bool done = false;  // guarded by mutex_
  CURLcode code = CURLE_OK;
};

Transport::Transport(TransportLimits limits, std::unique_ptr<DevelopmentRouting> routing)
    : limits_(limits), routing_(std::move(routing)) {
  // Failing to create the multi handle aborts the process, since no transfer can run without it.
  multi_ = curl_multi_init();
  if (multi_ == nullptr) std::abort();
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, limits_.maxConnectionsPerHost);
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, limits_.maxIdleConnections);
}

Transport::~Transport() { curl_multi_cleanup(multi_); }

Result<HttpResponse> Transport::send(const HttpRequest& request) { return send(request, request.headers); }

Result<HttpResponse> Transport::send(const HttpRequest& request, const Headers& headers) {
  if (request.bodyLimit) {
    if (Status valid = checkBodyLimit(*request.bodyLimit); !valid) return valid.error();
  }
  // A setup failure returns before the transfer is queued, so it never touches the multi handle.
  CurlExchange exchange(request, headers, ExchangeSettings{share_.handle(), routing_.get(), limits_.idleTimeout});
  if (exchange.setupError()) return *exchange.setupError();

  Handover handover;
  handover.easy = exchange.handle();
  // Example: a 10-second time-out gives up 10.25 seconds after queueing if libcurl has not ended
  // the transfer by then.
  if (request.timeout.count() > 0) handover.giveUpAt = Clock::now() + request.timeout + kWaitingGrace;
  std::unique_lock hold(mutex_);
  incoming_.push_back(&handover);
  // Wakes a driver blocked in curl_multi_poll so it adopts the new transfer at once.
  if (driving_) curl_multi_wakeup(multi_);
  while (!handover.done) {
    // Wakes when another driver has finished this transfer, or when no one drives and this caller
    // must take over.
    changed_.wait(hold, [&] { return handover.done || !driving_; });
    if (handover.done) break;
    driving_ = true;
    hold.unlock();
    // Drives without the mutex so other callers can still queue; drive returns once this caller's
    // own transfer is done, even while others are still running.
    drive(handover);
    hold.lock();
    driving_ = false;
    // Transfers of callers still waiting need a new driver.
    changed_.notify_all();
  }
  hold.unlock();
  // By now the transfer is out of the multi handle, so the exchange may use and release its easy
  // handle.
  return exchange.finish(handover.code);
}

void Transport::drive(const Handover& mine) {
  while (true) {
    // Queued transfers are adopted first so that ones added during the last poll start in this
    // round.
    adoptArrivals();
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      // The message dies with curl_multi_remove_handle; copy it first.
      CURL* easy = message->easy_handle;
      CURLcode code = message->data.result;
      curl_multi_remove_handle(multi_, easy);
      finish(easy, code);
    }
    expireStuck();
    {
      std::lock_guard hold(mutex_);
      // Checked under the mutex because finish sets done under it.
      if (mine.done) return;
    }
    // Sleeps until socket activity, a wakeup, or the nearest give-up time.
    curl_multi_poll(multi_, nullptr, 0, pollTimeoutMs(), nullptr);
  }
}

void Transport::adoptArrivals() {
  std::vector<Handover*> arrived;
  {
    std::lock_guard hold(mutex_);
    arrived.swap(incoming_);
  }
  for (Handover* handover : arrived) {
    active_.emplace(handover->easy, handover);
    // A transfer the multi handle refuses is finished at once with CURLE_FAILED_INIT, which
    // releases its caller.
    if (curl_multi_add_handle(multi_, handover->easy) != CURLM_OK) finish(handover->easy, CURLE_FAILED_INIT);
  }
}

void Transport::finish(CURL* easy, CURLcode code) {
  auto found = active_.find(easy);
  // A handle missing from active_ was already finished, so no transfer ever gets a second result.
  if (found == active_.end()) return;
  Handover* handover = found->second;
  active_.erase(found);
  // From here the caller owns its easy handle again and may clean it up.
  std::lock_guard hold(mutex_);
  handover->code = code;
  handover->done = true;
  changed_.notify_all();
}

void Transport::expireStuck() {
  auto now = Clock::now();
  std::vector<CURL*> expired;
  for (const auto& [easy, handover] : active_) {
    if (handover->giveUpAt <= now) expired.push_back(easy);
  }
  for (CURL* easy : expired) {
    // The handle is removed from the multi handle before finish, so its caller gets it back idle.
    curl_multi_remove_handle(multi_, easy);
    finish(easy, CURLE_OPERATION_TIMEDOUT);
  }
}

int Transport::pollTimeoutMs() const {
  auto wait = std::chrono::milliseconds(kIdlePollMs);
  auto now = Clock::now();
  for (const auto& [easy, handover] : active_) {
    if (handover->giveUpAt == Clock::time_point::max()) continue;
    auto until = std::chrono::duration_cast<std::chrono::milliseconds>(handover->giveUpAt - now);
    // An overdue transfer gives 0, so it expires in the next round without waiting; one due in 300
    // ms gives a 300 ms poll instead of 1000.
    wait = std::min(wait, std::max(until, std::chrono::milliseconds(0)));
  }
  return static_cast<int>(wait.count());
}

Transport& sharedTransport() {
  // Created with new and never deleted, so it stays usable during static destruction; development
  // builds give it the build's connect-to entries and CA file.
  static Transport* transport = [] {
    std::unique_ptr<DevelopmentRouting> routing;
    if constexpr (build::kDevelopmentBuild) {
      routing = std::make_unique<DevelopmentRouting>(build::kDevConnectTo, build::kDevCaFile);
    }
    return new Transport(TransportLimits{}, std::move(routing));
  }();
  return *transport;
}

}  // namespace talvo::service
