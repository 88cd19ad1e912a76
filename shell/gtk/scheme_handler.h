// Serves the page's own origin from a custom URI scheme. Each request is
// answered by the page handler on a worker thread (the fallback may go to the
// network) and finished on the GTK main thread.
#pragma once

#include <memory>
#include <string>

#include "shell/http.h"
#include "shell/main_thread.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace talvo::shell {

// Registers `scheme` on the context as secure and CORS-enabled (not local:
// that would break module scripts). The handler and main thread live as long
// as the context.
void registerPageScheme(WebKitWebContext* context, const std::string& scheme, HttpHandler handler,
                        std::shared_ptr<MainThread> mainThread);

}  // namespace talvo::shell
