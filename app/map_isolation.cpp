/*
 * Wraps a handler so each response it returns gets the three isolation headers after the inner
 * handler has produced it.
 */
#include "app/map_isolation.h"

#include <utility>

namespace talvo {

shell::Middleware launcherMapIsolation(std::string webOrigin) {
  // The origin is quoted inside the allow-list: for webOrigin W the value reads
  // cross-origin-isolated=(self "W").
  std::string permissions = "cross-origin-isolated=(self \"" + webOrigin + "\")";
  return [permissions](shell::HttpHandler next) -> shell::HttpHandler {
    return [permissions, next = std::move(next)](const shell::HttpRequest& request) {
      shell::HttpResponse response = next(request);
      response.headers.set("Cross-Origin-Opener-Policy", "same-origin");
      response.headers.set("Cross-Origin-Embedder-Policy", "require-corp");
      response.headers.set("Permissions-Policy", permissions);
      return response;
    };
  };
}

}  // namespace talvo
