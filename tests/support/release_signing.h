// Signed client releases made inside a test: Ed25519 keys, stand-in client
// archives, manifests and the four bundle files.
//
// This signer is deliberately built without the launcher's own release code:
// manifests are written with nlohmann/json (compact, keys sorted, which is the
// canonical form for the ASCII manifests made here), signatures with OpenSSL.
// A verifier bug therefore can't hide behind the same bug in the signer.
#pragma once

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "install/release_trust.h"

namespace talvo::testing {

struct PKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

class TestReleaseKey {
 public:
  // A fresh key pair named by `keyId`.
  explicit TestReleaseKey(std::string keyId = "talvo-release-20250101-0123456789ab");
  // The key pair in a key directory made by tools/release-signer/keygen.mjs.
  static TestReleaseKey load(const std::filesystem::path& keyDir);

  const std::string& keyId() const { return keyId_; }
  std::string publicKeyBase64() const;
  // Ed25519 over prefix + message: 64 bytes.
  std::string sign(std::string_view prefix, std::string_view message) const;
  // Trust in this key, with the build's API origin.
  install::ReleaseTrust trust() const;

 private:
  TestReleaseKey(std::string keyId, std::unique_ptr<EVP_PKEY, PKeyFree> key);
  std::string keyId_;
  std::unique_ptr<EVP_PKEY, PKeyFree> key_;
};

std::string sha256Hex(std::string_view bytes);

// A ZIP archive (made with libzip) holding META-INF/MANIFEST.MF, with an
// "Implementation-Version: <version>" line unless none is given, and
// `paddingBytes` of incompressible data in a second entry.
std::string makeClientArchive(const std::optional<std::string>& implementationVersion, size_t paddingBytes = 64);
// A ZIP archive with the given manifest text as META-INF/MANIFEST.MF.
std::string makeArchiveWithManifest(const std::string& manifestText);
// A ZIP archive holding exactly these entries (name, content), in order.
std::string makeArchive(const std::vector<std::pair<std::string, std::string>>& entries);

// "https://<API host>/client-releases/<version>/artifacts/<file>".
std::string releaseUrl(const std::string& version, const std::string& file);

// The four files of a release.
struct ReleaseFiles {
  std::string client;
  std::string artifactSignature;
  std::string manifest;
  std::string manifestSignature;
};

// A valid manifest for `client` at `version`, signed by `key`: change it
// before signing to make a bad one.
Json releaseManifest(const std::string& client, const std::string& version, const TestReleaseKey& key,
                     const std::string& artifactSignature);

// Signs a release of `client`: the artifact signature over its identity, the
// manifest (after `edit`, when given) written compactly with a final line
// feed, and its signature.
template <class Edit>
ReleaseFiles signRelease(const std::string& client, const std::string& version, const TestReleaseKey& key, Edit edit);
ReleaseFiles signRelease(const std::string& client, const std::string& version, const TestReleaseKey& key);

// Writes the four files into `directory` (made when missing).
void writeBundle(const std::filesystem::path& directory, const ReleaseFiles& files);

// The artifact payload and the compact manifest text, written independently
// of the launcher's canonical encoder.
std::string artifactPayloadFor(const std::string& client, const std::string& version,
                               const std::string& sourceRevision);
std::string manifestText(const Json& manifest);

inline constexpr std::string_view kManifestPrefix{"talvo-desktop-manifest\0", 23};
inline constexpr std::string_view kArtifactPrefix{"talvo-desktop-artifact\0", 23};
inline constexpr char kSourceRevision[] = "0123456789abcdef0123456789abcdef01234567";

template <class Edit>
ReleaseFiles signRelease(const std::string& client, const std::string& version, const TestReleaseKey& key, Edit edit) {
  ReleaseFiles files;
  files.client = client;
  files.artifactSignature = key.sign(kArtifactPrefix, artifactPayloadFor(client, version, kSourceRevision));
  Json manifest = releaseManifest(client, version, key, files.artifactSignature);
  edit(manifest);
  files.manifest = manifestText(manifest);
  files.manifestSignature = key.sign(kManifestPrefix, files.manifest);
  return files;
}

}  // namespace talvo::testing
