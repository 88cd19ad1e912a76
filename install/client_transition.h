// Whether a verified remote release may replace the verified local one: the
// release only moves forward, and a version never changes its bytes.
#pragma once

#include "base/result.h"
#include "install/release_manifest.h"

namespace talvo::install {

enum class ClientTransition {
  KeepLocal,  // the same release: nothing to do
  Install,    // a higher version
};

// Refusals, in this order: "signed client release has an invalid version
// transition" (either version is not a release version), "signed client
// rollback refused: v<local> -> v<remote>" (remote lower), "signed client
// release uses an ambiguous numeric version" (numerically equal, written
// differently), "immutable signed client version changed bytes" (the same
// version with another artifact digest or other manifest bytes). Pure.
Result<ClientTransition> clientTransition(const trustedDesktopRelease& local, const trustedDesktopRelease& remote);

}  // namespace talvo::install
