/*
 * Pure checks the sprite methods run before anything is sent. They cover the key's shape, routing
 * an operation to a method and suffix, export names, and strict Base64 decoding.
 */
#include "studio/sprite_rules.h"

#include <openssl/evp.h>

#include "app/config/patterns.h"

namespace talvo::studio {
namespace {

// "5_1234567_1234567": the longest key the pattern can match.
constexpr size_t kMaxSpriteKeyLength = 17;

bool isNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

bool isBase64Letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

bool isSpriteKey(std::string_view key) {
  // The length bound goes with the pattern, so no key longer than 17 bytes passes.
  return matchesBounded(key, processPatterns().spriteGroupKey, kMaxSpriteKeyLength);
}

std::optional<SpriteRoute> spriteActionRoute(std::string_view operation) {
  if (operation == "save") return SpriteRoute{"PUT", ""};
  // These four share one shape: POST to the base URL followed by the operation's own name.
  if (operation == "import" || operation == "export" || operation == "preview" || operation == "publish") {
    return SpriteRoute{"POST", "/" + std::string(operation)};
  }
  if (operation == "discard") return SpriteRoute{"DELETE", "/draft"};
  return std::nullopt;
}

bool isExportName(std::string_view name) {
  // Every byte must be a name byte, so no "/" or "\" can appear in a saved file name.
  if (name.empty() || name.size() > kMaxExportNameLength) return false;
  for (char c : name) {
    if (!isNameByte(c)) return false;
  }
  // The stem before the extension must not be empty: ".png" alone is no name.
  for (std::string_view extension : {".png", ".json", ".dat", ".zip"}) {
    if (endsWith(name, extension) && name.size() > extension.size()) return true;
  }
  return false;
}

Result<std::string> decodeStandardBase64(std::string_view text) {
  const Error invalid("invalid export data");
  // Up to two trailing '=' count as padding. A third '=', or one anywhere else, fails the alphabet
  // check below. Empty text passes both checks and decodes to nothing.
  if (text.size() % 4 != 0) return invalid;
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  for (size_t i = 0; i + padding < text.size(); ++i) {
    if (!isBase64Letter(text[i])) return invalid;
  }
  if (text.empty()) return std::string();
  // The form is checked above, so the block decoder has nothing to be
  // lenient about; it writes whole blocks, padding included.
  std::string bytes(text.size() / 4 * 3, '\0');
  int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (written < 0 || static_cast<size_t>(written) != bytes.size()) return invalid;
  bytes.resize(bytes.size() - padding);
  return bytes;
}

}  // namespace talvo::studio
