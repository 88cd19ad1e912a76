#include "app/content_policy.h"

#include <utility>

namespace talvo {

shell::Middleware launcherContentSecurityPolicy() {
  return [](shell::HttpHandler next) -> shell::HttpHandler {
    return [next = std::move(next)](const shell::HttpRequest& request) {
      shell::HttpResponse response = next(request);
      response.headers.set("Content-Security-Policy", kLauncherContentSecurityPolicy);
      return response;
    };
  };
}

}  // namespace talvo
