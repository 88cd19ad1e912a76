#include "shell/page_handler.h"

#include "app/launcher.h"
#include "app/map_isolation.h"
#include "build_settings.h"
#include "frontend/frontend_files.h"

namespace talvo {

shell::HttpHandler launcherPageHandler() {
  return shell::makePageHandler(frontendFiles(), nullptr, launcherMapIsolation(build::kWebOrigin));
}

}  // namespace talvo
