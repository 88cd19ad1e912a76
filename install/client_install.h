// Keeping exactly one verified client bundle in the install root and moving
// it forward to the release the launcher document announces.
//
// The rules: a client is installed only after its whole bundle verifies; a
// release never goes back to a lower version; a version, once seen, never
// changes its bytes; a failed or interrupted replacement leaves the previous
// verified bundle in place; without the services the last verified client is
// used. A fresh installation can take its first client from the package
// payload beside the executable.
//
// Every operation here that changes the install root takes the client lock
// (client_lock.h) for its whole run, so the preparation flow, Play and the
// launch-time repair never work on the same directories at once. All block
// the calling thread; the sink is called on it.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "install/progress.h"
#include "install/release_trust.h"
#include "service/launcher_document.h"

namespace talvo::install {

// Where a client can come from and what it is verified against.
struct ClientProvision {
  std::filesystem::path payloadRoot;  // the package payload directory; empty: none
  ReleaseTrust trust;                 // the release key and the API origin
};

// The package payload beside the executable and the build's release trust.
ClientProvision defaultClientProvision();

// What ensureClient left in place.
struct ClientReady {
  std::string version;        // the verified bundle's own release version: the client that runs
  std::string wantedVersion;  // the announced release that could not be installed; empty when unknown
  std::string updateError;    // why it could not; empty when nothing failed
};

// Brings the bundle in `installRoot` to the release `document` announces
// (none: offline). `clientPath` must be install root / "Talvo.jar" ("client
// path is outside the canonical Talvo install bundle"). A local bundle that
// fails verification is restored from "client-recovery", else seeded from
// the payload; failures of both are logged, not returned. Then:
//   - remote unavailable: the verified local client is used (logged; "Talvo.jar",
//     "Ready · verified v<local>", 100), without one "no verified Talvo
//     client is available: %w";
//   - remote verified and a local one too: "signed client release has an
//     invalid version transition", "signed client rollback refused: v%s ->
//     v%s", "signed client release uses an ambiguous numeric version",
//     "immutable signed client version changed bytes", or the same release
//     ("Ready · verified v<local>"), or a higher one ("Update available",
//     "v<local> → v<remote>", 0) that is installed;
//   - an install that fails keeps a verified local client (logged, success)
//     and fails without one; an installed bundle must verify again
//     ("installed client failed final signature verification: %w"), then
//     "version.txt" is written and "Talvo.jar", "Ready · verified v<new>",
//     100 emitted.
// The local version is the verified bundle's own release version. On
// success the result names the client that is in place; when it is the
// older one because the announced higher release could not be fetched or
// installed, the result carries that release's version (when it is a
// release version) and the failure.
Result<ClientReady> ensureClient(const std::filesystem::path& installRoot, const std::filesystem::path& clientPath,
                                 const service::LauncherPayloadFull* document, const ProgressSink& sink);
Result<ClientReady> ensureClientFrom(const ClientProvision& provision, const std::filesystem::path& installRoot,
                                     const std::filesystem::path& clientPath,
                                     const service::LauncherPayloadFull* document, const ProgressSink& sink);

// Installs the bundle in install root / "client-recovery" when it verifies.
// false (no error) when one of its files is missing; any other verification
// failure, and the failures of copying and installing it, are returned.
Result<bool> restoreRecoveryClient(const std::filesystem::path& installRoot);

// Installs the package payload's bundle ("client") beside `clientPath`.
// false (no error) when there is no payload directory. Errors: "verify
// bundled protected client: %w", "create client install directory: %w",
// "stage bundled client: %w", "install bundled client: %w", "verify
// installed bundled client: %w". Logs "seeded signed-package Talvo.jar".
Result<bool> seedBundledClient(const std::filesystem::path& clientPath);

// The content of install root / "version.txt" without surrounding white
// space when it is readable and not empty, else the Implementation-Version
// of install root / "Talvo.jar", else an empty string. Takes no lock; any
// thread.
std::string readLocalClientVersion(const std::filesystem::path& installRoot);

// Launch's mandatory verification with its repairs, under the client lock:
// the bundle in `installRoot` must verify; when it doesn't, the recovery
// bundle is restored and, failing that, the payload's bundle seeded, each
// counting only when the bundle then verifies. Otherwise "Talvo.jar failed
// mandatory release verification: %w" with the first verification error.
// Verifying the client reads all of it, so within one Play that is done once:
// a check that finds the client's digest remembered (file_digest_memo.h)
// for the very same unchanged file reuses it; Play forgets every digest
// when it begins.
Status verifyClientForLaunch(const std::filesystem::path& installRoot, const std::filesystem::path& clientPath);
Status verifyClientForLaunchFrom(const ClientProvision& provision, const std::filesystem::path& installRoot,
                                 const std::filesystem::path& clientPath);

// The last look before the start, after verifyClientForLaunch: the client
// must still be the same unchanged file whose digest that verification
// left remembered. When that can't be shown the bundle is verified again
// ("Talvo.jar failed mandatory release verification: %w"). Reads no data
// in the usual case; takes the client lock.
Status reconfirmClientForLaunch(const std::filesystem::path& installRoot, const std::filesystem::path& clientPath,
                                const ReleaseTrust& trust = builtInReleaseTrust());

}  // namespace talvo::install
