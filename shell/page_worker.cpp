/*
 * Moves one page request onto a detached worker task and posts the response back to the main
 * thread.
 */
#include "shell/page_worker.h"

#include <utility>

#include "base/detached_task.h"

namespace talvo::shell {

void answerOnWorker(HttpHandler handler, HttpRequest request, std::shared_ptr<MainThread> mainThread,
                    std::function<void(HttpResponse)> done) {
  Status started = startDetachedTask([handler = std::move(handler), request = std::move(request), mainThread, done] {
    HttpResponse response = handler(request);
    // The response is moved into the posted task, so `done` runs on the main thread and never on
    // the worker.
    mainThread->post([done, response = std::move(response)]() mutable { done(std::move(response)); });
  });
  // When no task started, the 503 also goes through the main thread, so `done` runs on the main
  // thread in both cases.
  if (!started) {
    mainThread->post([done] { done(textResponse(503, "no worker for this request")); });
  }
}

}  // namespace talvo::shell
