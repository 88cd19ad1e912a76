// Cross-origin isolation of the page's origin: the map editors in the page
// need SharedArrayBuffer, which browsers grant only to isolated documents.
#pragma once

#include <string>

#include "shell/http.h"

namespace talvo {

// Sets Cross-Origin-Opener-Policy, Cross-Origin-Embedder-Policy and
// Permissions-Policy on every response, whatever the path or status.
shell::Middleware launcherMapIsolation(std::string webOrigin);

}  // namespace talvo
