/*
 * Decides whether a verified remote client release replaces the local one by comparing their
 * manifest versions numerically, then, for equal versions, their texts, artifact digests and
 * manifest bytes.
 */
#include "install/client_transition.h"

#include "install/client_version.h"

namespace talvo::install {

Result<ClientTransition> clientTransition(const trustedDesktopRelease& local, const trustedDesktopRelease& remote) {
  const std::string& localVersion = local.Manifest.Version;
  const std::string& remoteVersion = remote.Manifest.Version;
  ClientVersionOrder order = compareClientReleaseVersions(remoteVersion, localVersion);
  if (!order.valid) return Error("signed client release has an invalid version transition");
  if (order.order < 0) return Error("signed client rollback refused: v" + localVersion + " -> v" + remoteVersion);
  if (order.order > 0) return ClientTransition::Install;
  // Order 0 with different texts, such as local "1.2" and remote "1.02", is refused rather than
  // taken as the same release.
  if (remoteVersion != localVersion) return Error("signed client release uses an ambiguous numeric version");
  if (remote.Manifest.Artifact.SHA256 != local.Manifest.Artifact.SHA256 ||
      remote.ManifestBytes != local.ManifestBytes) {
    return Error("immutable signed client version changed bytes");
  }
  return ClientTransition::KeepLocal;
}

}  // namespace talvo::install
