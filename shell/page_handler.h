// The one handler that answers every request of the page's own origin.
#pragma once

#include "shell/embedded_files.h"
#include "shell/http.h"

namespace talvo::shell {

// Embedded files first; a request no embedded file answers goes to the
// fallback (when there is one) or gets a 404. The middleware (when there is
// one) wraps the whole, so it sees every response of the origin.
HttpHandler makePageHandler(const EmbeddedFiles& files, HttpHandler fallback, Middleware middleware);

}  // namespace talvo::shell
