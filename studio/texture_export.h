// What a texture export writes: the checks of the page's data and the bytes
// they give. Pure: no I/O, so a table of cases covers every refusal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::studio {

inline constexpr int64_t kMaxTextureSlot = 65535;
inline constexpr size_t kMaxTextureExportChars = 400000;
inline constexpr std::string_view kPngDataURLPrefix = "data:image/png;base64,";

bool isTextureSlot(int64_t slot);

struct PngSize {
  uint32_t width;
  uint32_t height;
};

// Width and height from the signature and the IHDR chunk that must follow
// it; nothing when the bytes don't start like a PNG.
std::optional<PngSize> pngHeaderSize(std::string_view bytes);

// Standard Base64 with padding decoded; "base64: ..." for anything else.
Result<std::string> decodeBase64(std::string_view text);

// The bytes an export of `data` as `kind` writes, after the slot, size and
// kind checks in that order: "invalid texture slot", "texture export is too
// large" (more than 400,000 characters), "invalid texture definition JSON"
// (kind "json" whose data doesn't parse), "export must be PNG or JSON" (any
// other kind, or PNG data without its data URL prefix), the Base64 decoder's
// error, and "invalid native texture PNG" (a header that doesn't decode or
// gives anything but 64 x 64 or 128 x 128).
Result<std::string> textureExportBytes(int64_t slot, const std::string& kind, const std::string& data);

}  // namespace talvo::studio
