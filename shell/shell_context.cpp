/*
 * Keeps native subscribers to page events by event name, behind a mutex. It hands each delivered
 * event to those subscribers and then back to the page.
 */
#include "shell/shell_context.h"

namespace talvo::shell {

void ShellContext::onPageEvent(const std::string& event, EventHandler handler) {
  std::lock_guard lock(subscribersMutex_);
  subscribers_[event].push_back(std::move(handler));
}

void ShellContext::deliverPageEvent(const std::string& event, const Json& payload) {
  std::vector<EventHandler> handlers;
  {
    std::lock_guard lock(subscribersMutex_);
    // Handlers are copied out so they run without the lock; a handler that calls onPageEvent would
    // otherwise deadlock on the same mutex.
    if (auto it = subscribers_.find(event); it != subscribers_.end()) handlers = it->second;
  }
  for (const auto& handler : handlers) handler(payload);
  emit(event, payload);
}

}  // namespace talvo::shell
