/*
 * Checks what the page wants exported and yields the bytes to write. JSON data is checked to parse
 * and passed through unchanged. PNG data is taken from its data URL, Base64-decoded by
 * decodeBase64, and accepted only when pngHeaderSize reads a square 64 or 128 pixel header.
 */
#include "studio/texture_export.h"

#include <openssl/evp.h>

#include "base/json.h"

namespace talvo::studio {
namespace {

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

uint32_t bigEndian32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  // Reads four bytes at `at`, most significant first, so bytes 00 00 00 0D give 13. The caller
  // keeps at + 4 within the text.
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool isBase64Letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

bool isTextureSlot(int64_t slot) { return slot >= 0 && slot <= kMaxTextureSlot; }

std::optional<PngSize> pngHeaderSize(std::string_view bytes) {
  // Signature, then the IHDR chunk: length 13, type, width, height.
  constexpr size_t kHeaderEnd = 8 + 4 + 4 + 8;
  // kHeaderEnd is 8 + 4 + 4 + 8 = 24, so the reads at offsets 16 and 20 below stay inside the
  // bytes. Anything shorter is refused.
  if (bytes.size() < kHeaderEnd || bytes.substr(0, 8) != kPngSignature) return std::nullopt;
  if (bigEndian32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  return PngSize{bigEndian32(bytes, 16), bigEndian32(bytes, 20)};
}

Result<std::string> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return Error("base64: input length is not a multiple of 4");
  size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  // Only the trailing padding (at most two '=') is exempt from the letter check, so '=' anywhere
  // else is illegal: "QQ==" passes with padding 2, while "Q=QQ" fails at byte 1.
  for (size_t i = 0; i + padding < text.size(); ++i) {
    if (!isBase64Letter(text[i])) return Error("base64: illegal data at input byte " + std::to_string(i));
  }
  // The form is checked, so the block decoder has nothing to be lenient
  // about; it writes whole blocks, padding included.
  std::string bytes(text.size() / 4 * 3, '\0');
  int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  // EVP_DecodeBlock counts whole blocks, three bytes per four characters, padding included. "QQ=="
  // therefore yields 3, and the resize below trims that to 1.
  if (written < 0 || static_cast<size_t>(written) != bytes.size()) return Error("base64: invalid input");
  bytes.resize(bytes.size() - padding);
  return bytes;
}

Result<std::string> textureExportBytes(int64_t slot, const std::string& kind, const std::string& data) {
  if (!isTextureSlot(slot)) return Error("invalid texture slot");
  if (data.size() > kMaxTextureExportChars) return Error("texture export is too large");
  if (kind == "json") {
    if (!Json::accept(data)) return Error("invalid texture definition JSON");
    return data;
  }
  if (kind != "png" || data.size() <= 21 || !data.starts_with(kPngDataURLPrefix)) {
    return Error("export must be PNG or JSON");
  }
  auto bytes = decodeBase64(std::string_view(data).substr(kPngDataURLPrefix.size()));
  if (!bytes) return bytes.error();
  auto size = pngHeaderSize(*bytes);
  // A header that did not parse counts as not native, as do 64 x 128 and 256 x 256 images.
  bool native = size && size->width == size->height && (size->width == 64 || size->width == 128);
  if (!native) return Error("invalid native texture PNG");
  return bytes;
}

}  // namespace talvo::studio
