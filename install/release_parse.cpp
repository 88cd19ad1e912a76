/*
 * Checks a signed desktop release manifest and turns it into a trustedDesktopRelease. The raw
 * bytes pass a size bound, then the Ed25519 signature under the manifest prefix, then a
 * byte-for-byte canonical JSON test, and only then are decoded. The decoded fields are checked one
 * group at a time, and the first failure returns its own error. The helpers below test the
 * artifact record and the protection record, and the artifact's SHA-256 ties those two records,
 * the release ID and the URLs together.
 */
#include "install/release_parse.h"

#include <string>

#include "app/config/patterns.h"
#include "app/config/version.h"
#include "install/canonical_json.h"
#include "install/release_files.h"
#include "install/release_signature.h"
#include "install/release_time.h"
#include "install/release_url.h"
#include "service/launcher_version.h"

namespace talvo::install {
namespace {

// Tests text against the process-wide sha256Hex pattern with a bound of 64, the length of a
// hexadecimal SHA-256.
bool isSHA256(const std::string& text) { return matchesBounded(text, processPatterns().sha256Hex, 64); }

// The file names must equal the fixed client and signature file names exactly, and a zero or
// negative size is refused.
bool hasValidArtifactMetadata(const desktopArtifactTrust& artifact) {
  return artifact.Filename == kClientFile && artifact.Size > 0 && isSHA256(artifact.SHA256) &&
         artifact.Signature == kArtifactSignatureFile && isSHA256(artifact.SignatureSHA256);
}

// Requires the exact provider and tool version, renamed classes and members, no shrinking or
// optimization, and removed debug and parameter metadata. The raw digest must differ from the
// protected one, so the tool changed the file. The protected digest must equal the artifact's, so
// the evidence describes the file actually shipped.
bool hasObfuscationEvidence(const desktopProtectionTrust& protection, const desktopArtifactTrust& artifact) {
  return protection.Provider == "ProGuard" && protection.ToolVersion == "7.9.1" && protection.ClassNamesObfuscated &&
         protection.MemberNamesObfuscated && !protection.ShrinkingEnabled && !protection.OptimizationEnabled &&
         protection.DebugMetadataRemoved && protection.MethodParametersRemoved &&
         protection.RawSHA256 != protection.ProtectedSHA256 && protection.ProtectedSHA256 == artifact.SHA256;
}

bool hasValidProtectionDigests(const desktopProtectionTrust& protection) {
  return isSHA256(protection.ConfigurationSHA256) && isSHA256(protection.ReportSHA256) &&
         isSHA256(protection.MappingSHA256) && isSHA256(protection.RawSHA256) && isSHA256(protection.ProtectedSHA256);
}

}  // namespace

Result<trustedDesktopRelease> parseTrustedDesktopRelease(std::string_view manifestBytes,
                                                         std::string_view manifestSignature,
                                                         const ReleaseTrust& trust) {
  // An empty manifest is refused here, before any signature work. The size is cast because the
  // bound is a 64-bit signed value.
  if (manifestBytes.empty() || static_cast<int64_t>(manifestBytes.size()) > kMaxManifestBytes) {
    return Error("desktop release manifest has an invalid size");
  }
  // The signature covers the exact received bytes, so nothing in them is parsed before they are
  // known to come from the release key.
  Status signature = verifyReleaseSignature(kManifestSignaturePrefix, manifestBytes, manifestSignature, trust);
  if (!signature) return signature.error();
  Result<std::string> canonical = canonicalJSON(manifestBytes);
  // Input whose canonical form differs from it in any byte is refused. This means the signed bytes
  // have exactly one representation.
  if (!canonical || *canonical != manifestBytes) return Error("desktop release manifest is not canonical JSON");
  Result<desktopReleaseTrust> decoded = decodeDesktopReleaseTrust(manifestBytes);
  if (!decoded) return decoded.error().wrap("decode desktop release manifest");
  const desktopReleaseTrust& manifest = *decoded;

  if (manifest.Schema != 2 || manifest.Product != "Talvo") {
    return Error("desktop release manifest has an unknown schema or product");
  }
  // The manifest must name the same key ID as the trust that verified it, not just any well-formed
  // ID.
  if (manifest.KeyID != trust.keyId || !isReleaseKeyId(manifest.KeyID)) {
    return Error("desktop release manifest names an untrusted key ID");
  }
  if (!isReleaseVersion(manifest.Version) || !matchesBounded(manifest.SourceRevision, processPatterns().hex40, 40)) {
    return Error("desktop release manifest has invalid version identity");
  }
  const desktopArtifactTrust& artifact = manifest.Artifact;
  if (!hasValidArtifactMetadata(artifact)) return Error("desktop release manifest has invalid artifact metadata");
  if (!validateImmutableDesktopURL(artifact.URL, manifest.Version, kClientFile, trust) ||
      !validateImmutableDesktopURL(artifact.SignatureURL, manifest.Version, kArtifactSignatureFile, trust)) {
    return Error("desktop release manifest contains a non-immutable URL");
  }
  // For example, version "1.2.3" and an artifact digest beginning "0123456789abcdef…" require the
  // ID "talvo-client-1.2.3-0123456789abcdef".
  if (manifest.ReleaseID != "talvo-client-" + manifest.Version + "-" + artifact.SHA256.substr(0, 16)) {
    return Error("desktop release ID is not bound to the protected artifact");
  }
  if (!isRFC3339DateTime(manifest.ReleasedAt)) return Error("desktop release timestamp is invalid");
  if (!service::launcherMeetsMinimum(manifest.MinimumLauncherVersion)) {
    return Error("launcher v" + std::string(kLauncherVersion) + " is older than required v" +
                 manifest.MinimumLauncherVersion);
  }
  if (!hasObfuscationEvidence(manifest.Protection, artifact)) {
    return Error("desktop release lacks mandatory ProGuard obfuscation evidence");
  }
  if (!hasValidProtectionDigests(manifest.Protection)) {
    return Error("desktop protection evidence contains an invalid SHA-256");
  }
  // Copies are stored, so the result does not depend on the caller's views outliving it.
  return trustedDesktopRelease{manifest, std::string(manifestBytes), std::string(manifestSignature)};
}

}  // namespace talvo::install
