// Runs page calls of bound methods: each call on its own worker thread, the
// answer always delivered on the main thread, exactly once, also for unknown
// methods, bad arguments and a call whose thread the system refuses (that
// call alone is rejected: "METHOD: cannot start a task: <cause>").
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "shell/binding.h"
#include "shell/main_thread.h"

namespace talvo::shell {

class CallRouter {
 public:
  using Reply = std::function<void(Result<PageAnswer>)>;

  // Calls wait on `gate` (when valid) before they run: the shell opens it
  // when start-up has ended.
  CallRouter(MethodTable methods, std::shared_ptr<MainThread> mainThread, std::shared_future<void> gate = {});

  // `reply` runs on the main thread. Any thread may call.
  void call(const std::string& method, Json args, Reply reply) const;

  std::vector<std::string> methodNames() const;

 private:
  std::shared_ptr<const MethodTable> methods_;
  std::shared_ptr<MainThread> mainThread_;
  std::shared_future<void> gate_;
};

}  // namespace talvo::shell
