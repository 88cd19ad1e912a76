/*
 * Turns randomBytes output into hex device codes and dash-grouped user codes.
 */
#include "identity/pairing_codes.h"

#include "base/random.h"

namespace talvo::identity {

std::string randHex(size_t bytes) {
  auto random = randomBytes(bytes);
  if (!random) return {};
  return hexEncode(*random);
}

std::string randUserCode(size_t groups, size_t groupLength) {
  if (groups == 0 || groupLength == 0) return {};
  auto random = randomBytes(groups * groupLength);
  if (!random) return {};
  constexpr size_t kLetters = sizeof(kUserCodeAlphabet) - 1;
  std::string code;
  for (size_t i = 0; i < random->size(); ++i) {
    if (i > 0 && i % groupLength == 0) code += '-';
    // Byte 200 picks index 200 % 31 = 14, the letter R; a dash comes before each group after the
    // first.
    code += kUserCodeAlphabet[static_cast<unsigned char>((*random)[i]) % kLetters];
  }
  return code;
}

}  // namespace talvo::identity
