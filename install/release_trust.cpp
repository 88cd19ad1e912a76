#include "install/release_trust.h"

#include <openssl/evp.h>

#include <regex>

#include "app/config/patterns.h"
#include "base/text.h"
#include "build_settings.h"

namespace talvo::install {
namespace {

constexpr size_t kPublicKeySize = 32;

// 32 bytes are always 43 alphabet characters and one "=" in standard base64;
// checking the form first leaves OpenSSL's lenient block decoder nothing to
// be lenient about.
bool isBase64Of32Bytes(const std::string& text) {
  static const std::regex form("^[A-Za-z0-9+/]{43}=$");
  return matchesBounded(text, form, 44);
}

}  // namespace

ReleaseTrust builtInReleaseTrust() { return {build::kReleaseKeyId, build::kReleasePublicKey, build::kApiOrigin}; }

// "talvo-release-" and at most 63 more characters.
bool isReleaseKeyId(const std::string& keyId) { return matchesBounded(keyId, processPatterns().releaseKeyId, 77); }

Result<std::string> trustedReleasePublicKey(const ReleaseTrust& trust) {
  if (!isReleaseKeyId(trust.keyId)) return Error("launcher has no trusted Talvo release key ID");
  const Error invalidKey("launcher has no valid Ed25519 release public key");
  std::string text(trimSpace(trust.publicKey));
  if (!isBase64Of32Bytes(text)) return invalidKey;
  unsigned char decoded[48];
  int length =
      EVP_DecodeBlock(decoded, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // The block decoder counts the padding as a zero byte: 44 characters give 33.
  if (length != static_cast<int>(kPublicKeySize) + 1) return invalidKey;
  return std::string(reinterpret_cast<const char*>(decoded), kPublicKeySize);
}

}  // namespace talvo::install
