/*
 * Repairs the installed client from sources on disk and guards the launch.
 * restoreRecoveryClientWith and seedBundledClientFrom copy a verified bundle into a staging
 * directory and install it with installTrustedClientBundle. They take no lock, so callers already
 * holding the client lock use them, while the public restoreRecoveryClient and seedBundledClient
 * lock first. verifyClientForLaunchFrom tries the installed bundle and then each repair in turn.
 */
#include "install/client_repair.h"

#include <mutex>

#include "app/config/launcher_log.h"
#include "install/client_bundle.h"
#include "install/client_bundle_copy.h"
#include "install/client_bundle_swap.h"
#include "install/client_install.h"
#include "install/client_layout.h"
#include "install/client_lock.h"
#include "install/file_digest_memo.h"
#include "install/fs_ops.h"
#include "install/staging_guard.h"

namespace talvo::install {

namespace fs = std::filesystem;

Result<bool> restoreRecoveryClientWith(const fs::path& installRoot, const ReleaseTrust& trust) {
  fs::path recovery = installRoot / kRecoveryDir;
  // Only an incomplete recovery copy counts as absence; a complete one that fails verification is
  // returned as an error.
  if (Result<TrustedClientBundle> kept = readTrustedClientBundle(recovery, trust); !kept) {
    // No recovery copy is not a failure: there was never a replaced bundle.
    if (trustedClientBundleIncomplete(recovery)) return false;
    return kept.error();
  }
  StagingGuard staging(installRoot / kRecoveryStagedDir);
  (void)removeTree(staging.path());
  // The bundle is copied rather than moved, because the install moves the staged files away and
  // client-recovery must survive it.
  if (Status copied = copyTrustedClientBundle(recovery, staging.path(), trust); !copied) return copied.error();
  if (Status installed = installTrustedClientBundle(staging.path(), installRoot, trust); !installed) {
    return installed.error();
  }
  return true;
}

Result<bool> seedBundledClientFrom(const fs::path& payloadRoot, const fs::path& clientPath, const ReleaseTrust& trust) {
  // An empty payload root means there is no package payload, which is not an error.
  if (payloadRoot.empty()) return false;
  fs::path source = payloadRoot / "client";
  if (Result<TrustedClientBundle> bundled = readTrustedClientBundle(source, trust); !bundled) {
    return bundled.error().wrap("verify bundled protected client");
  }
  // The install root is derived from the directory of clientPath.
  fs::path installRoot = clientPath.parent_path();
  if (Status made = makeDirectories(installRoot, 0700); !made) {
    return made.error().wrap("create client install directory");
  }
  StagingGuard staging(installRoot / kBundleStagedDir);
  (void)removeTree(staging.path());
  if (Status copied = copyTrustedClientBundle(source, staging.path(), trust); !copied) {
    return copied.error().wrap("stage bundled client");
  }
  if (Status installed = installTrustedClientBundle(staging.path(), installRoot, trust); !installed) {
    return installed.error().wrap("install bundled client");
  }
  // After the install, the bundle is verified once more where it lies.
  if (Result<TrustedClientBundle> seeded = readTrustedClientBundle(installRoot, trust); !seeded) {
    return seeded.error().wrap("verify installed bundled client");
  }
  logLine("seeded signed-package Talvo.jar");
  return true;
}

Result<bool> restoreRecoveryClient(const fs::path& installRoot) {
  // The lock is taken here because restoreRecoveryClientWith takes none, and the lock is not
  // recursive for callers that already hold it.
  std::lock_guard hold(clientLock());
  return restoreRecoveryClientWith(installRoot, defaultClientProvision().trust);
}

Result<bool> seedBundledClient(const fs::path& clientPath) {
  std::lock_guard hold(clientLock());
  ClientProvision provision = defaultClientProvision();
  return seedBundledClientFrom(provision.payloadRoot, clientPath, provision.trust);
}

Status verifyClientForLaunchFrom(const ClientProvision& provision, const fs::path& installRoot,
                                 const fs::path& clientPath) {
  std::lock_guard hold(clientLock());
  // This first error is kept to be returned if both repairs fail, so the message describes the
  // bundle as it was found.
  Result<TrustedClientBundle> installed = readTrustedClientBundle(installRoot, provision.trust);
  if (installed) return okStatus();
  auto verifiesNow = [&] { return readTrustedClientBundle(installRoot, provision.trust).ok(); };

  Result<bool> restored = restoreRecoveryClientWith(installRoot, provision.trust);
  if (!restored) {
    logLine("trusted client recovery failed: " + restored.message());
  } else if (*restored && verifiesNow()) {
    return okStatus();
  }
  // The payload is tried both when recovery failed and when it restored a bundle that still does
  // not verify.
  Result<bool> seeded = seedBundledClientFrom(provision.payloadRoot, clientPath, provision.trust);
  if (!seeded) {
    logLine("protected package seed rejected: " + seeded.message());
  } else if (*seeded && verifiesNow()) {
    return okStatus();
  }
  return installed.error().wrap("Talvo.jar failed mandatory release verification");
}

Status reconfirmClientForLaunch(const fs::path& installRoot, const fs::path& clientPath, const ReleaseTrust& trust) {
  std::lock_guard hold(clientLock());
  // A remembered digest for the same unchanged client file stands for the earlier full
  // verification; only without one is the whole bundle read again.
  if (clientDigestMemo().known(clientPath)) return okStatus();
  if (Result<TrustedClientBundle> installed = readTrustedClientBundle(installRoot, trust); !installed) {
    return installed.error().wrap("Talvo.jar failed mandatory release verification");
  }
  return okStatus();
}

Status verifyClientForLaunch(const fs::path& installRoot, const fs::path& clientPath) {
  return verifyClientForLaunchFrom(defaultClientProvision(), installRoot, clientPath);
}

}  // namespace talvo::install
