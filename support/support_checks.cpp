/*
 * Format checks made before any support request: ticket references, request ids in UUID form, and
 * screenshot base64. The base64 is checked by hand, its decoded size is bounded, and only then is
 * it decoded by OpenSSL. Each check depends only on its input.
 */
#include "support/support_checks.h"

#include <openssl/evp.h>

namespace talvo::support {
namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

bool isTicketReference(std::string_view reference) {
  // Length is checked first, so the empty string and overlong text fail before the loop.
  if (reference.size() < 8 || reference.size() > 32) return false;
  for (char c : reference) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool isRequestId(std::string_view id) {
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    // The dashes sit at positions 8, 13, 18 and 23 of the 36 characters, which is the 8-4-4-4-12
    // layout; every other position must be a hex digit.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? id[i] != '-' : !isHex(id[i])) return false;
  }
  return true;
}

Result<std::string> decodeScreenshot(std::string_view base64) {
  const Error refused("screenshot must be at most 10 MB");
  if (base64.size() % 4 != 0) return refused;
  size_t padding = 0;
  while (padding < 2 && padding < base64.size() && base64[base64.size() - 1 - padding] == '=') ++padding;
  // Only the characters before the trailing padding are checked, so an '=' anywhere else fails as
  // a character that is not base64.
  for (size_t i = 0; i + padding < base64.size(); ++i) {
    if (!isBase64Letter(base64[i])) return refused;
  }
  // Example: 8 characters ending in "==" give 8/4*3-2 = 4 bytes, so the size limit applies to the
  // real image and not to the padded blocks.
  size_t decodedSize = base64.size() / 4 * 3 - padding;
  if (decodedSize > kMaxScreenshotBytes) return refused;
  // The form is checked above, so OpenSSL's block decoder has nothing to be
  // lenient about; it writes whole blocks, padding included.
  std::string bytes(base64.size() / 4 * 3, '\0');
  int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
  // EVP_DecodeBlock counts whole blocks, padding bytes included, so any other count means the
  // decode failed; the resize then drops the padding bytes.
  if (written < 0 || static_cast<size_t>(written) != bytes.size()) return refused;
  bytes.resize(decodedSize);
  return bytes;
}

}  // namespace talvo::support
