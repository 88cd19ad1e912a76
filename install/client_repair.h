// Repairs of an installed client bundle that fails verification, from what
// is already on the machine: the recovery copy of the last replaced bundle,
// and the package payload's bundle. Both go through
// installTrustedClientBundle, so neither can leave an unverified client.
//
// These variants take no lock: the caller holds the client lock
// (client_lock.h). The public, locking entry points are in client_install.h.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "install/release_trust.h"

namespace talvo::install {

// restoreRecoveryClient without the lock, verified against `trust`. The
// staging copy ".client-recovery-staged" is removed on every way out.
Result<bool> restoreRecoveryClientWith(const std::filesystem::path& installRoot, const ReleaseTrust& trust);

// seedBundledClient from the payload directory `payloadRoot` (empty: none),
// without the lock. The staging copy ".client-bundle-staged" beside
// `clientPath` is removed on every way out.
Result<bool> seedBundledClientFrom(const std::filesystem::path& payloadRoot, const std::filesystem::path& clientPath,
                                   const ReleaseTrust& trust);

}  // namespace talvo::install
