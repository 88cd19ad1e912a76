/*
 * Builds the page origin's single handler: embedded files first, then the optional fallback, then
 * a 404, all wrapped by the optional middleware.
 */
#include "shell/page_handler.h"

#include <utility>

namespace talvo::shell {

HttpHandler makePageHandler(const EmbeddedFiles& files, HttpHandler fallback, Middleware middleware) {
  // `files` is captured by reference, so it must outlive the returned handler.
  HttpHandler inner = [&files, fallback = std::move(fallback)](const HttpRequest& request) {
    if (auto response = files.serve(request)) return std::move(*response);
    if (fallback) return fallback(request);
    return textResponse(404, "not found");
  };
  return middleware ? middleware(std::move(inner)) : inner;
}

}  // namespace talvo::shell
