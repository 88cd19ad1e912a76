/*
 * Serves the page from the bundled frontend files and the asset proxy through the shell's page
 * handler, with every response passed through the content policy and isolation middleware.
 */
#include "shell/page_handler.h"

#include "app/content_policy.h"
#include "app/launcher.h"
#include "app/map_isolation.h"
#include "build_settings.h"
#include "desktop/asset_proxy.h"
#include "frontend/frontend_files.h"

namespace talvo {

shell::HttpHandler launcherPageHandler() {
  shell::Middleware isolation = launcherMapIsolation(build::kWebOrigin);
  shell::Middleware contentPolicy = launcherContentSecurityPolicy(build::kWebOrigin);
  shell::HttpHandler assetProxy = [](const shell::HttpRequest& request) {
    return desktop::launcherAssetProxy().ServeHTTP(request);
  };
  // Isolation is the outer layer: contentPolicy's wrapper sees the response from next first, and
  // isolation sees it last.
  return shell::makePageHandler(frontendFiles(), assetProxy, [isolation, contentPolicy](shell::HttpHandler next) {
    return isolation(contentPolicy(std::move(next)));
  });
}

}  // namespace talvo
