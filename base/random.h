// The system's cryptographic random source.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace talvo {

// `count` random bytes, or nothing when the source failed.
std::optional<std::string> randomBytes(size_t count);

// Lower-case hexadecimal of arbitrary bytes.
std::string hexEncode(const std::string& bytes);

}  // namespace talvo
