/*
 * Any thread queues tasks under the mutex and wakes the loop; runUntil pops and runs them first
 * in, first out.
 */
#include "shell/headless.h"

namespace talvo::shell {

void HeadlessMainLoop::queue(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void HeadlessMainLoop::runUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline) {
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // The predicate rides out spurious wakeups; an empty queue at the deadline ends the loop.
      // Each task runs outside the lock, so it may queue more.
      if (!wake_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace talvo::shell
