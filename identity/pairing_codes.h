// The codes of a browser pairing, from the system's cryptographic random
// source. Any thread.
#pragma once

#include <cstddef>
#include <string>

namespace talvo::identity {

// The letters of verification codes: no I, L, O, 0 or 1, which people
// confuse when they compare codes by eye.
inline constexpr char kUserCodeAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

// `bytes` random bytes as lower-case hexadecimal (the device code is
// randHex(32): 64 digits). Empty when the random source failed.
std::string randHex(size_t bytes);

// `groups` groups of `groupLength` letters of kUserCodeAlphabet joined by
// "-", each letter one random byte modulo 31 ("ABCD-EF23" for 2 and 4).
// Empty when the random source failed.
std::string randUserCode(size_t groups, size_t groupLength);

}  // namespace talvo::identity
