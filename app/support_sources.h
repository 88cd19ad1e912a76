// Where the launcher's support reports take their facts from: the private
// runtime, the hosts of the two origins and the two log tails.
#pragma once

#include <string>
#include <string_view>

#include "support/support_report.h"

namespace talvo {

// The host of an "https://host[:port]" origin. Pure.
std::string originHost(std::string_view origin);

support::ReportSources launcherReportSources();

}  // namespace talvo
