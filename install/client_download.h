// Downloading a verified remote release into a staging directory and
// installing it once the whole bundle verifies there.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "install/progress.h"
#include "install/release_manifest.h"
#include "install/release_trust.h"

namespace talvo::install {

// Assembles `release` in install root / ".client-release-staged" (mode 0700,
// removed on every way out) and installs it with installTrustedClientBundle:
// the client by downloadFlow as a protected download of the signed size and
// digest ("Downloading protected client"; its errors are returned), the
// artifact signature from its immutable URL ("download client signature:
// %w"), the manifest and its signature from `release` ("stage signed client
// metadata: %w"); the staged bundle must verify ("verify staged protected
// client: %w"). Other errors: "clear staged client bundle: %w", "create
// staged client bundle: %w", installTrustedClientBundle's. The caller holds
// the client lock. Blocks; the sink is called on the calling thread.
Status downloadAndInstallTrustedClient(const std::filesystem::path& installRoot, const trustedDesktopRelease& release,
                                       const ProgressSink& sink, const ReleaseTrust& trust = builtInReleaseTrust());

}  // namespace talvo::install
