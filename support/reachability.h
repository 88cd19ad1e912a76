// Reachability of the services for a support report: one TCP connection to
// host:port, timed. Development builds may send the probe elsewhere
// (service/probe_routing.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace talvo::support {

inline constexpr std::chrono::milliseconds kProbeTimeout{2000};

// "<whole milliseconds>ms" (as "37ms") once a connection is open (it is
// closed at once), or "unreachable: <cause>" when none opens within
// `timeout`, name resolution included in the time taken. Blocks the calling
// thread; any thread.
std::string pingHost(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);

}  // namespace talvo::support
