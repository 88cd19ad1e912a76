/*
 * Verifies Ed25519 release signatures through OpenSSL's EVP interface. The trusted key is decoded
 * first, the signature length is checked, and then the domain prefix and the message are joined
 * and verified in one shot. Two unique_ptr deleters free the OpenSSL key and context on every
 * return path.
 */
#include "install/release_signature.h"

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace talvo::install {
namespace {

// Ed25519 signatures are always exactly 64 bytes.
constexpr size_t kSignatureSize = 64;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Ed25519 verification in OpenSSL is one-shot: it rejects non-canonical
// signatures and small-order keys the way RFC 8032 asks.
bool ed25519Verifies(const std::string& publicKey, const std::string& message, std::string_view signature) {
  // A key that is not 32 raw bytes makes creation fail, which yields false.
  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()));
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  // The digest is null because Ed25519 hashes internally and only supports the one-shot
  // EVP_DigestVerify.
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Only a return of 1 means valid. A 0 or a negative error code both give false.
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace

Status verifyReleaseSignature(std::string_view prefix, std::string_view message, std::string_view signature,
                              const ReleaseTrust& trust) {
  // Bad trust is reported before a bad signature length, whatever the signature holds.
  Result<std::string> key = trustedReleasePublicKey(trust);
  if (!key) return key.error();
  if (signature.size() != kSignatureSize) return Error("Ed25519 signature is not exactly 64 bytes");
  // For example, the 23-byte prefix and a 1000-byte manifest are verified as one 1023-byte
  // message.
  std::string signedBytes;
  signedBytes.reserve(prefix.size() + message.size());
  signedBytes.append(prefix).append(message);
  if (!ed25519Verifies(*key, signedBytes, signature)) return Error("Ed25519 release signature is invalid");
  return okStatus();
}

}  // namespace talvo::install
