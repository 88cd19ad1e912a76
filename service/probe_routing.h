// Where a reachability probe of host:port really connects. Release builds
// probe the host itself. Development builds send the probe where requests to
// that host and port go: the build's connect-to entries (dev_routing.h), so a
// probe of the API host on 443 reaches the local services emulator; and a
// test may add entries of its own, in the same "HOST:PORT:ADDRESS:PORT"
// form, comma separated, in TALVO_DEV_PROBE_TO (read on every probe; its
// entries come first). A release build never reads the variable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvo::service {

struct ProbeTarget {
  std::string host;
  uint16_t port = 0;
  bool operator==(const ProbeTarget&) const = default;
};

// The target the first entry of `entries` names for host:port (host compared
// without regard to case), or nothing. Entries that don't parse are skipped;
// an empty connect address keeps the host, an empty connect port the port, as
// libcurl does. Pure.
std::optional<ProbeTarget> mapProbe(std::string_view entries, std::string_view host, uint16_t port);

// Where the probe of host:port goes in this build (see above). Any thread.
ProbeTarget probeTarget(std::string_view host, uint16_t port);

}  // namespace talvo::service
