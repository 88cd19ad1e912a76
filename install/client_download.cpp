/*
 * Builds a release bundle in a fresh staging directory under the install root and hands it to
 * installTrustedClientBundle. The staging directory is cleared, made with mode 0700 and guarded.
 * It is then filled with the downloaded client, its fetched signature, and the manifest and
 * manifest signature carried in the release. The whole bundle is verified before the install moves
 * its files out.
 */
#include "install/client_download.h"

#include <sys/stat.h>

#include "base/unique_fd.h"
#include "install/client_bundle.h"
#include "install/client_bundle_copy.h"
#include "install/client_bundle_swap.h"
#include "install/client_layout.h"
#include "install/download_flow.h"
#include "install/fs_ops.h"
#include "install/release_fetch.h"
#include "install/release_files.h"
#include "install/staging_guard.h"

namespace talvo::install {

Status downloadAndInstallTrustedClient(const std::filesystem::path& installRoot, const trustedDesktopRelease& release,
                                       const ProgressSink& sink, const ReleaseTrust& trust) {
  std::filesystem::path stagedPath = installRoot / kReleaseStagedDir;
  // A leftover staging tree from an earlier run is removed first, because mkdir fails when the
  // directory already exists.
  if (Status cleared = removeTree(stagedPath); !cleared) return cleared.error().wrap("clear staged client bundle");
  if (::mkdir(stagedPath.c_str(), 0700) != 0) {
    return Error("mkdir " + stagedPath.string() + ": " + errnoText()).wrap("create staged client bundle");
  }
  // The guard is set up only after mkdir succeeds, so every later return, success or failure, goes
  // past it.
  StagingGuard staged(stagedPath);

  const desktopArtifactTrust& artifact = release.Manifest.Artifact;
  if (Status downloaded = downloadFlow(artifact.URL, stagedPath / kClientFile, "Downloading protected client",
                                       artifact.Size, artifact.SHA256, artifact.Size, sink);
      !downloaded) {
    return downloaded;
  }
  Result<std::string> signature = fetchTrustedReleaseFile(artifact.SignatureURL, kSignatureBytes);
  if (!signature) return signature.error().wrap("download client signature");

  // Each pair binds a name to a reference to its bytes, so the loop writes the signature and the
  // release's manifest strings without copying them; each file is written synced with mode 0644.
  for (const auto& [name, bytes] : {std::pair<const char*, const std::string&>{kArtifactSignatureFile, *signature},
                                    {kManifestFile, release.ManifestBytes},
                                    {kManifestSignatureFile, release.ManifestSignature}}) {
    if (Status written = writeSyncedFile(stagedPath / name, bytes, 0644); !written) {
      return written.error().wrap("stage signed client metadata");
    }
  }
  // The bundle is verified here as well as inside installTrustedClientBundle, so a bad staged
  // bundle fails with this call's wording before anything in the install root is touched.
  if (Result<TrustedClientBundle> verified = readTrustedClientBundle(stagedPath, trust); !verified) {
    return verified.error().wrap("verify staged protected client");
  }
  return installTrustedClientBundle(stagedPath, installRoot, trust);
}

}  // namespace talvo::install
