/*
 * Decides which verified client bundle the install root ends up with. ensureClientFrom takes the
 * client lock and checks the client path. It starts fetching the signed remote release on another
 * task while it verifies the local bundle, repairing it from the recovery copy or the package
 * payload when it fails. The remote result and the local release then choose between keeping the
 * local client, installing a higher release through downloadAndInstallTrustedClient, or keeping
 * the older client along with the reason.
 */
#include "install/client_install.h"

#include <future>
#include <mutex>
#include <optional>
#include <system_error>

#include "app/config/launcher_log.h"
#include "app/config/patterns.h"
#include "install/client_bundle.h"
#include "install/client_download.h"
#include "install/client_lock.h"
#include "install/client_repair.h"
#include "install/client_transition.h"
#include "install/client_version.h"
#include "install/fs_ops.h"
#include "install/payload_root.h"
#include "install/release_fetch.h"
#include "install/release_files.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReadyTitle = "Talvo.jar";
// The version is appended to this prefix, e.g. "Ready · verified v" + "1.4.0".
constexpr std::string_view kReady = "Ready · verified v";

void reportReady(const ProgressSink& sink, const std::string& version) {
  report(sink, std::string(kReadyTitle), std::string(kReady) + version, 100);
}

// The verified local bundle's release, or nothing.
std::optional<trustedDesktopRelease> verifiedLocal(const fs::path& installRoot, const ReleaseTrust& trust) {
  // A bundle that fails verification for any reason yields nothing; the error itself is dropped.
  Result<TrustedClientBundle> bundle = readTrustedClientBundle(installRoot, trust);
  if (!bundle) return std::nullopt;
  return std::move(bundle)->Release;
}

// The local bundle after the repairs that need no network: the recovery
// copy first, then the package payload. Their failures are logged only: the
// remote release may still bring a client.
std::optional<trustedDesktopRelease> repairedLocal(const ClientProvision& provision, const fs::path& installRoot,
                                                   const fs::path& clientPath, const ProgressSink& sink) {
  // Returns at once when the bundle already verifies, so the repairs run only after a failure.
  std::optional<trustedDesktopRelease> local = verifiedLocal(installRoot, provision.trust);
  if (local) return local;
  Result<bool> restored = restoreRecoveryClientWith(installRoot, provision.trust);
  if (!restored) {
    logLine("trusted client recovery failed: " + restored.message());
  } else if (*restored) {
    local = verifiedLocal(installRoot, provision.trust);
  }
  if (local) return local;

  // This progress line is sent only when the recovery copy did not leave a verified client.
  report(sink, "Installing client", "Checking protected package seed", 0);
  Result<bool> seeded = seedBundledClientFrom(provision.payloadRoot, clientPath, provision.trust);
  if (!seeded) {
    logLine("protected package seed rejected: " + seeded.message());
  } else if (*seeded) {
    local = verifiedLocal(installRoot, provision.trust);
  }
  return local;
}

// fetchTrustedDesktopRelease on a task of its own; no future when the system
// refuses another thread (the caller then fetches it itself).
std::future<Result<trustedDesktopRelease>> fetchRemoteAside(const service::LauncherPayloadFull* document,
                                                            const ReleaseTrust& trust) {
  try {
    // The task holds the document pointer and a reference to trust. ensureClientFrom calls get()
    // in the frame that owns both, so they outlive the fetch.
    return std::async(std::launch::async, [document, &trust] { return fetchTrustedDesktopRelease(document, trust); });
  } catch (const std::system_error&) {
    // An invalid future tells the caller to fetch on its own thread instead.
    return {};
  }
}

// The local client stays while the document announces a higher release
// that could not be had: say which, and why.
ClientReady keptOlder(const trustedDesktopRelease& local, const service::LauncherPayloadFull* document,
                      const std::string& failure) {
  // The result starts with no wanted version and no error, and is returned that way when nothing
  // higher was announced.
  ClientReady ready{local.Manifest.Version, "", ""};
  if (document == nullptr || document->Client.Version.empty()) return ready;
  const std::string& announced = document->Client.Version;
  bool releaseVersion = isReleaseVersion(announced);
  // An announced release at or below the local one is no missed update, so the failure is not
  // reported; e.g. announced 2.0.0 against local 2.0.0 compares as order 0.
  if (releaseVersion && compareClientReleaseVersions(announced, local.Manifest.Version).order <= 0) return ready;
  // An announced string that is no release version still carries the failure, but no wanted
  // version.
  if (releaseVersion) ready.wantedVersion = announced;
  ready.updateError = failure;
  return ready;
}

}  // namespace

ClientProvision defaultClientProvision() { return {bundledPayloadRoot(), builtInReleaseTrust()}; }

Result<ClientReady> ensureClientFrom(const ClientProvision& provision, const fs::path& installRoot,
                                     const fs::path& clientPath, const service::LauncherPayloadFull* document,
                                     const ProgressSink& sink) {
  // The lock is held for the whole run, including repairs and install. Because it is not
  // recursive, the repairs called below are the lock-free variants.
  std::lock_guard hold(clientLock());
  // Both sides are normalized only lexically, so symlinks are not resolved; e.g. R/./Talvo.jar
  // matches R/Talvo.jar.
  if (clientPath.lexically_normal() != (installRoot.lexically_normal() / kClientFile).lexically_normal()) {
    return Error("client path is outside the canonical Talvo install bundle");
  }
  if (Status made = makeDirectories(installRoot, 0700); !made) {
    return made.error().wrap("create client install directory");
  }

  // The remote release's metadata is fetched while the local client is
  // hashed: the two share nothing, and the network's wait then hides behind
  // the disk's.
  std::future<Result<trustedDesktopRelease>> fetching = fetchRemoteAside(document, provision.trust);
  std::optional<trustedDesktopRelease> local = repairedLocal(provision, installRoot, clientPath, sink);
  // get() waits for the background fetch; without a future, the fetch runs here after the local
  // work.
  Result<trustedDesktopRelease> remote =
      fetching.valid() ? fetching.get() : fetchTrustedDesktopRelease(document, provision.trust);
  if (!remote) {
    // With neither a remote release nor a local client, there is nothing to run.
    if (!local) return remote.error().wrap("no verified Talvo client is available");
    logLine("signed release refresh unavailable; using last verified client: " + remote.message());
    reportReady(sink, local->Manifest.Version);
    return keptOlder(*local, document, remote.message());
  }

  if (local) {
    // Errors from clientTransition, such as a refused rollback or changed bytes, fail the call
    // even though a local client verifies.
    Result<ClientTransition> transition = clientTransition(*local, *remote);
    if (!transition) return transition.error();
    if (*transition == ClientTransition::KeepLocal) {
      reportReady(sink, local->Manifest.Version);
      return ClientReady{local->Manifest.Version, "", ""};
    }
    report(sink, "Update available", "v" + local->Manifest.Version + " → v" + remote->Manifest.Version, 0);
  }

  if (Status installed = downloadAndInstallTrustedClient(installRoot, *remote, sink, provision.trust); !installed) {
    if (!local) return installed.error();
    logLine("signed client update failed; retaining last verified client: " + installed.message());
    // The old client stays, and the result reports the remote version and why its install failed.
    return ClientReady{local->Manifest.Version, remote->Manifest.Version, installed.message()};
  }
  // The bundle is read again so that the reported version is the installed release's own, not the
  // remote manifest's.
  Result<TrustedClientBundle> installed = readTrustedClientBundle(installRoot, provision.trust);
  if (!installed) return installed.error().wrap("installed client failed final signature verification");
  const std::string& version = installed->Release.Manifest.Version;
  // version.txt is written only after this final verification has passed.
  saveLocalClientVersion(installRoot, version);
  reportReady(sink, version);
  return ClientReady{version, "", ""};
}

Result<ClientReady> ensureClient(const fs::path& installRoot, const fs::path& clientPath,
                                 const service::LauncherPayloadFull* document, const ProgressSink& sink) {
  return ensureClientFrom(defaultClientProvision(), installRoot, clientPath, document, sink);
}

}  // namespace talvo::install
