// The command line of talvo-invoke:
//   talvo-invoke METHOD [ARGS] [METHOD [ARGS]]... [--wait SECONDS]
// ARGS is a JSON array of the method's arguments (omitted means none);
// --wait may stand anywhere.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvo::tools {

struct Invocation {
  struct Call {
    std::string method;
    Json args = Json::array();
  };
  std::vector<Call> calls;
  double waitSeconds = 0;
};

Result<Invocation> parseInvocation(const std::vector<std::string>& arguments);

}  // namespace talvo::tools
