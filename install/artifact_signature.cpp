/*
 * Verifies the client's detached signature in three steps. The signature must be exactly
 * kSignatureBytes long, and its SHA-256 hex must equal the digest the manifest pins. Only then
 * does verifyReleaseSignature run over a payload rebuilt from the manifest's identity fields. The
 * cheap checks come first, so a wrong file fails before the payload is built.
 */
#include "install/artifact_signature.h"

#include <openssl/sha.h>

#include <exception>

#include "base/json.h"
#include "base/random.h"
#include "install/canonical_json.h"
#include "install/release_files.h"
#include "install/release_signature.h"

namespace talvo::install {
namespace {

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  // The 32-byte digest as hex, compared to SignatureSHA256 by exact string equality, so letter
  // case must match hexEncode's output.
  return hexEncode(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace

Result<std::string> artifactSignaturePayload(const desktopReleaseTrust& manifest) {
  std::string json;
  try {
    // "size" is the manifest's integer, so it stays a JSON number rather than text.
    json = Json{{"filename", kClientFile},
                {"product", "Talvo"},
                {"sha256", manifest.Artifact.SHA256},
                {"size", manifest.Artifact.Size},
                {"source_revision", manifest.SourceRevision},
                {"version", manifest.Version}}
               .dump();
  } catch (const std::exception& failure) {  // text that is not UTF-8
    return Error(failure.what()).wrap("build artifact signature payload");
  }
  // dump's compact output is then made canonical, so the bytes signed do not depend on how Json
  // orders or spaces keys.
  return canonicalJSON(json);
}

Status verifyArtifactSignature(std::string_view signature, const desktopReleaseTrust& manifest,
                               const ReleaseTrust& trust) {
  // The length check comes first, so a wrong-sized file never reaches hashing.
  if (static_cast<int64_t>(signature.size()) != kSignatureBytes) {
    return Error("desktop artifact signature is not exactly 64 bytes");
  }
  if (sha256Hex(signature) != manifest.Artifact.SignatureSHA256) {
    return Error("desktop artifact signature SHA-256 differs from signed metadata");
  }
  Result<std::string> payload = artifactSignaturePayload(manifest);
  if (!payload) return payload.error();
  // The payload is signed under kArtifactSignaturePrefix.
  return verifyReleaseSignature(kArtifactSignaturePrefix, *payload, signature, trust);
}

}  // namespace talvo::install
