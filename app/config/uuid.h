// Random version-4 UUIDs, such as the install UUID.
#pragma once

#include <optional>
#include <string>

namespace talvo {

// A version-4 UUID from 16 bytes of the cryptographic random source, in the
// lower-case 8-4-4-4-12 form. When the random source fails the result is the
// all-zero UUID, so callers always get a well-formed value.
std::string newUUID();

// The UUID form of `bytes` with the version and variant bits set. Anything but
// exactly 16 bytes (including none) gives the all-zero UUID.
std::string uuidFromBytes(const std::optional<std::string>& bytes);

}  // namespace talvo
