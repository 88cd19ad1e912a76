// Time stamps in the form the launcher log and the services use.
#pragma once

#include <chrono>
#include <string>

namespace talvo {

// RFC 3339 with whole seconds in the process's local zone: "2026-12-16T14:03:07+02:00",
// or with "Z" when the local offset is zero.
std::string rfc3339Local(std::chrono::system_clock::time_point when);

}  // namespace talvo

namespace talvo {

// RFC 3339 in UTC with the fraction of the second up to nanoseconds, trailing
// zeros dropped (no fraction at all on a whole second): "2026-12-16T06:34:12.5Z".
std::string rfc3339NanoUtc(std::chrono::system_clock::time_point when);

}  // namespace talvo
