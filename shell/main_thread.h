// Hands work to the thread that owns the GUI (or, headless, the main loop).
#pragma once

#include <functional>

namespace talvo::shell {

class MainThread {
 public:
  virtual ~MainThread() = default;
  // Queues `task` to run once on the main thread. Any thread. Tasks posted
  // after the loop has ended are dropped (and destroyed) without running.
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace talvo::shell
