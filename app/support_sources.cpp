/*
 * Collects what support reports need. The runtime path and the two origin hosts are taken at once.
 * The two log tails are read only when their lambdas are called.
 */
#include "app/support_sources.h"

#include "app/config/launcher_log.h"
#include "base/paths.h"
#include "build_settings.h"
#include "install/install_paths.h"
#include "session/client_log.h"
#include "session/log_tail.h"

namespace talvo {
namespace {

constexpr int64_t kLauncherTailBytes = 4096;
constexpr int64_t kClientTailBytes = 16384;

}  // namespace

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
  // The launcher log's last 4096 bytes from its first whole line; a missing
  // or unreadable log gives an empty tail.
  sources.launcherLogTail = [] {
    Result<session::FileTail> tail = session::tailFileFrom(logPath(), 0, kLauncherTailBytes);
    return tail ? std::move(tail->content) : std::string();
  };
  // Reads up to 16384 bytes of the client log under the install root.
  sources.clientLogTail = [] { return session::readClientLogTail(installRoot(), kClientTailBytes).Content; };
  return sources;
}

}  // namespace talvo
