#pragma once

namespace talvo {

// The launcher's version: what Version answers, the end of every request's
// user agent, and what the device observation reports.
inline constexpr const char kLauncherVersion[] = "3.10";

}  // namespace talvo
