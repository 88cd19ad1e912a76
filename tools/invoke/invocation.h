// The command line of talvo-invoke:
//   talvo-invoke METHOD [ARGS] [METHOD [ARGS]]... [--wait SECONDS]
// ARGS is a JSON array of the method's arguments (omitted means none);
// --wait may stand anywhere. A method written "+METHOD" is started without
// waiting for its answer, so the next call runs beside it; its line is
// printed when it answers, and the program waits for it before it ends.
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
    bool background = false;  // "+METHOD": the next call does not wait for it
  };
  std::vector<Call> calls;
  double waitSeconds = 0;
};

Result<Invocation> parseInvocation(const std::vector<std::string>& arguments);

}  // namespace talvo::tools
