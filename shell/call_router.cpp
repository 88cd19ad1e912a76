#include "shell/call_router.h"

#include <utility>

#include "base/detached_task.h"

namespace talvo::shell {

CallRouter::CallRouter(MethodTable methods, std::shared_ptr<MainThread> mainThread, std::shared_future<void> gate)
    : methods_(std::make_shared<const MethodTable>(std::move(methods))),
      mainThread_(std::move(mainThread)),
      gate_(std::move(gate)) {}

void CallRouter::call(const std::string& method, Json args, Reply reply) const {
  const BoundMethod* bound = nullptr;
  for (const auto& candidate : *methods_) {
    if (candidate.name == method) bound = &candidate;
  }
  if (bound == nullptr) {
    mainThread_->post([reply = std::move(reply), method] { reply(Error("unknown method " + method)); });
    return;
  }
  // Detached on purpose: a call may block for as long as its work takes (a
  // game session, a dialog), and the process may end while it runs. The
  // reply is shared so that it is still at hand when no thread can start.
  auto answer = std::make_shared<Reply>(std::move(reply));
  Status started = startDetachedTask(
      [methods = methods_, bound, args = std::move(args), answer, mainThread = mainThread_, gate = gate_] {
        if (gate.valid()) gate.wait();
        Result<PageAnswer> outcome = bound->invoke(args);
        mainThread->post([answer, outcome = std::move(outcome)]() mutable { (*answer)(std::move(outcome)); });
      });
  if (!started) {
    mainThread_->post([answer, error = started.error().wrap(method)] { (*answer)(error); });
  }
}

std::vector<std::string> CallRouter::methodNames() const {
  std::vector<std::string> names;
  names.reserve(methods_->size());
  for (const auto& method : *methods_) names.push_back(method.name);
  return names;
}

}  // namespace talvo::shell
