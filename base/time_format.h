// Time stamps in the form the launcher log and the services use.
#pragma once

#include <chrono>
#include <string>

namespace talvo {

// RFC 3339 with whole seconds in the process's local zone: "2026-12-16T14:03:07+02:00",
// or with "Z" when the local offset is zero.
std::string rfc3339Local(std::chrono::system_clock::time_point when);

}  // namespace talvo
