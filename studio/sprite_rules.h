// What the sprite group methods check before anything is sent: the sprite
// key, the operations of the editor's action call, the names and data of
// exported files. Pure: no I/O, so a table of cases covers them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::studio {

// The largest action body the editor may send: 32 MiB.
inline constexpr size_t kMaxSpriteRequestBytes = 33554432;
// The longest export file name and the most Base64 text of an export.
inline constexpr size_t kMaxExportNameLength = 180;
inline constexpr size_t kMaxExportDataLength = 67108864;

// A sprite key: cache index 4 or 5, archive and file joined by "_", each
// number without leading zeros and at most seven digits ("4_12_0").
bool isSpriteKey(std::string_view key);

// The request an editor operation becomes: its HTTP method and what follows
// the group's base URL ("" for the base itself). Nothing for an operation
// the services don't offer; names are case-sensitive.
struct SpriteRoute {
  const char* method;
  std::string suffix;
};
std::optional<SpriteRoute> spriteActionRoute(std::string_view operation);

// An export name: letters, digits, "_", "." and "-", ending in ".png",
// ".json", ".dat" or ".zip", at most kMaxExportNameLength bytes.
bool isExportName(std::string_view name);

// Standard Base64 with padding decoded; an error for anything else (no
// line breaks, no URL alphabet, no missing padding).
Result<std::string> decodeStandardBase64(std::string_view text);

}  // namespace talvo::studio
