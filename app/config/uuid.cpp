/*
 * Turns 16 random bytes into a version-4 UUID string, and falls back to the all-zero UUID when the
 * bytes are missing or the wrong length.
 */
#include "app/config/uuid.h"

#include "base/random.h"

namespace talvo {

std::string uuidFromBytes(const std::optional<std::string>& bytes) {
  if (!bytes || bytes->size() != 16) return "00000000-0000-0000-0000-000000000000";
  std::string raw = *bytes;
  // Example: a byte 0xff becomes 0x4f here, and 0xbf when it is byte 8.
  raw[6] = static_cast<char>((static_cast<unsigned char>(raw[6]) & 0x0f) | 0x40);  // version 4
  raw[8] = static_cast<char>((static_cast<unsigned char>(raw[8]) & 0x3f) | 0x80);  // RFC 4122 variant
  std::string hex = hexEncode(raw);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

std::string newUUID() { return uuidFromBytes(randomBytes(16)); }

}  // namespace talvo
