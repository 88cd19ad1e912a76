// Events on their way to the page. A burst (a client flooding its log)
// reaches the page in one script call per turn of the main loop rather than
// one call per event: each call is a message to the web process and a task on
// the main loop, and a flood of those would keep the window from answering.
//
// Order is kept exactly: events reach the page in the order they were
// emitted, and relative to every other task on the main thread (call
// results, window operations) as if each had been posted on its own. An
// event joins the waiting batch only while that batch's delivery is the
// latest task posted; after anything else was posted it starts a new batch.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"
#include "shell/main_thread.h"

namespace talvo::shell {

class PageEventQueue {
 public:
  // `deliver` runs on the main thread with a batch: a JSON array of
  // [name, payload] pairs ([name] alone when the payload is null), in order.
  using Deliver = std::function<void(const std::string& batch)>;

  PageEventQueue(std::shared_ptr<MainThread> mainThread, Deliver deliver);
  PageEventQueue(const PageEventQueue&) = delete;
  PageEventQueue& operator=(const PageEventQueue&) = delete;

  // Any thread. The payload is encoded here, on the emitting thread.
  void emit(const std::string& event, const Json& payload);

 private:
  struct Batch {
    uint64_t deliveryPost = 0;  // the number of the task that delivers it
    std::string text;           // the pairs so far, comma-separated
  };
  struct Shared {
    std::mutex mutex;  // guards batches
    std::deque<Batch> batches;
    Deliver deliver;
  };

  std::shared_ptr<MainThread> mainThread_;
  // Shared with the posted deliveries, which may outlive the queue.
  std::shared_ptr<Shared> shared_;
};

}  // namespace talvo::shell
