#include "app/support_sources.h"

#include "build_settings.h"
#include "install/install_paths.h"

namespace talvo {

std::string originHost(std::string_view origin) {
  if (size_t scheme = origin.find("://"); scheme != std::string_view::npos) origin.remove_prefix(scheme + 3);
  origin = origin.substr(0, origin.find('/'));
  return std::string(origin.substr(0, origin.find(':')));
}

support::ReportSources launcherReportSources() {
  support::ReportSources sources;
  sources.javaBin = javaBinPath();
  sources.apiHost = originHost(build::kApiOrigin);
  sources.webHost = originHost(build::kWebOrigin);
  // The two log tails are connected here once the log readers exist: the
  // launcher log's last 4096 bytes from its first whole line, and the client
  // log's tail of at most 16384 bytes. Until then both tails are empty.
  sources.launcherLogTail = nullptr;
  sources.clientLogTail = nullptr;
  return sources;
}

}  // namespace talvo
