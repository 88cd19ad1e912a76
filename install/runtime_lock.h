// The runtime lock: serializes everything that creates, replaces or removes
// the private Java runtime and its transient files in the install root
// (the downloaded archive and the extracted "jdk-…-jre" directory).
//
// ensureJRE holds it for its whole run. The install-root clean-up only tries
// it: while an install holds it, the clean-up leaves the runtime's files
// alone (see install_cleanup.h). Never held together with the client, cache
// or launch locks.
#pragma once

#include <mutex>

namespace talvo::install {

std::mutex& runtimeLock();

}  // namespace talvo::install
