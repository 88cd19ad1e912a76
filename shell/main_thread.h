// Hands work to the thread that owns the GUI (or, headless, the main loop).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace talvo::shell {

class MainThread {
 public:
  virtual ~MainThread() = default;

  // Queues `task` to run once on the main thread. Any thread. Tasks posted
  // after the loop has ended are dropped (and destroyed) without running.
  // Returns the post's number: posts are numbered 1, 2, 3… in the order
  // they were queued, so they run in that order.
  uint64_t post(std::function<void()> task) {
    std::lock_guard lock(orderMutex_);
    queue(std::move(task));
    return ++posts_;
  }

  // The number of the latest post (0 before the first).
  uint64_t latestPost() const {
    std::lock_guard lock(orderMutex_);
    return posts_;
  }

 protected:
  // Queues `task` behind every task queued before it.
  virtual void queue(std::function<void()> task) = 0;

 private:
  mutable std::mutex orderMutex_;  // numbers and queue order agree
  uint64_t posts_ = 0;
};

}  // namespace talvo::shell
