// Release manifests: the signed document that decides which client the
// launcher installs. The harness signs what it gets (in canonical form when
// it decodes) with a key of its own, so the input reaches every check behind
// the signature; a manifest that passes must be exactly what was signed, and
// the same bytes with another signature must fail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "install/canonical_json.h"
#include "install/release_manifest.h"
#include "install/release_parse.h"
#include "tests/support/release_signing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const talvo::testing::TestReleaseKey key;
  static const talvo::install::ReleaseTrust trust = key.trust();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The manifest's own decoder, on the raw bytes.
  (void)talvo::install::decodeDesktopReleaseTrust(bytes);

  talvo::Result<std::string> canonical = talvo::install::canonicalJSON(bytes);
  std::string manifest = canonical ? *canonical : std::string(bytes);
  std::string signature = key.sign(talvo::testing::kManifestPrefix, manifest);
  auto release = talvo::install::parseTrustedDesktopRelease(manifest, signature, trust);
  if (release) {
    FUZZ_CHECK(release->ManifestBytes == manifest);
    FUZZ_CHECK(release->ManifestSignature == signature);
    FUZZ_CHECK(release->Manifest.Artifact.SHA256 == release->Manifest.Protection.ProtectedSHA256);
    FUZZ_CHECK(release->Manifest.KeyID == trust.keyId);
  }
  std::string forged = signature;
  forged[static_cast<size_t>(size) % forged.size()] ^= 0x01;
  FUZZ_CHECK(!talvo::install::parseTrustedDesktopRelease(manifest, forged, trust));
  return 0;
}
