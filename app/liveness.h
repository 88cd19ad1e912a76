// Lets tasks that may outlive an object reach it only while it exists. Every
// call runs under a shared lock; end(), called from the owner's destructor,
// waits for the calls in flight and refuses all later ones. The tasks hold
// the Liveness through a std::shared_ptr, so it outlives the owner.
//
// A call must not wait for the owner's destruction (it would never end).
// Any thread.
#pragma once

#include <mutex>
#include <shared_mutex>

namespace talvo {

class Liveness {
 public:
  // Runs `call` when the owner still exists; false when it has ended.
  template <class F>
  bool run(F&& call) {
    std::shared_lock lock(mu_);
    if (ended_) return false;
    call();
    return true;
  }

  void end() {
    std::unique_lock lock(mu_);
    ended_ = true;
  }

 private:
  std::shared_mutex mu_;
  bool ended_ = false;  // guarded by mu_
};

}  // namespace talvo
