// Development builds only: which host and port the web view reaches on the
// loopback services emulator instead, read from the same connect-to entries
// the transport gives libcurl ("HOST:PORT:127.0.0.1:LOOPBACK_PORT", comma
// separated). The web view resolves names itself, so the shell sends it
// through a loopback forwarder that follows these routes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace talvo::shell {

struct DevWebRoute {
  std::string host;  // lower case
  uint16_t port = 0;
  uint16_t loopbackPort = 0;  // on 127.0.0.1
};

// Every entry must name a host, a port and 127.0.0.1 with a port; an entry
// that leads anywhere but the loopback interface is refused, since the
// forwarder only ever connects there. Errors: "dev web routes: <cause>".
Result<std::vector<DevWebRoute>> parseDevWebRoutes(std::string_view connectTo);

// The loopback port for `host`:`port` (host compared without case), or none.
std::optional<uint16_t> devWebRouteFor(const std::vector<DevWebRoute>& routes, std::string_view host, uint16_t port);

}  // namespace talvo::shell
