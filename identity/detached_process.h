// Starting a helper program that the launcher does not wait for (the
// desktop's URL opener). Like runProcess (base/process.h) it never goes
// through a shell and the child inherits none of the launcher's descriptors;
// its standard streams are the null device.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace talvo::identity {

// Starts argv[0] (a name on PATH or a path) with `argv` and returns once it
// runs; a small task of its own reaps it when it ends. Fails only when the
// program could not be started ("start NAME: cause").
Status startDetached(const std::vector<std::string>& argv);

}  // namespace talvo::identity
