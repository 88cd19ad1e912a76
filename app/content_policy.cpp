/*
 * Builds the page's Content-Security-Policy text from a template, and wraps an HTTP handler so
 * that every response it returns carries that header.
 */
#include "app/content_policy.h"

#include <utility>

namespace talvo {

std::string launcherContentSecurityPolicyText(std::string_view webOrigin) {
  std::string policy = kLauncherContentSecurityPolicy;
  const std::string_view marker = kWebOriginMarker;
  // The next search starts after the inserted origin, so an origin that itself contains the marker
  // is not replaced again.
  for (size_t at = policy.find(marker); at != std::string::npos; at = policy.find(marker, at + webOrigin.size())) {
    policy.replace(at, marker.size(), webOrigin);
  }
  return policy;
}

shell::Middleware launcherContentSecurityPolicy(std::string_view webOrigin) {
  std::string policy = launcherContentSecurityPolicyText(webOrigin);
  return [policy](shell::HttpHandler next) -> shell::HttpHandler {
    return [policy, next = std::move(next)](const shell::HttpRequest& request) {
      shell::HttpResponse response = next(request);
      response.headers.set("Content-Security-Policy", policy);
      return response;
    };
  };
}

}  // namespace talvo
