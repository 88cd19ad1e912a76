// Page requests of the custom scheme are answered off the GUI thread: the
// handler may read files or wait on the network. This is the hand-over from
// the GUI thread to a worker and back.
#pragma once

#include <functional>
#include <memory>

#include "shell/http.h"
#include "shell/main_thread.h"

namespace talvo::shell {

// Runs `handler` on `request` on a worker thread of its own and then `done`
// with the response on the main thread, exactly once. When the system refuses
// the thread, that one request is answered at once (still through the main
// thread) with 503 and the text "no worker for this request".
void answerOnWorker(HttpHandler handler, HttpRequest request, std::shared_ptr<MainThread> mainThread,
                    std::function<void(HttpResponse)> done);

}  // namespace talvo::shell
