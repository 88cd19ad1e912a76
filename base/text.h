// Small text helpers shared by every area.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvo {

// ASCII white space as the C locale knows it.
inline constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";

// `text` without the ASCII white space around it (a view into `text`).
inline std::string_view trimSpace(std::string_view text) {
  size_t first = text.find_first_not_of(kAsciiSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kAsciiSpace) - first + 1);
}

// `bytes` made safe for one line of a log: printable ASCII stays, a
// backslash is doubled, every other byte (control characters, line feeds,
// anything outside ASCII) becomes a backslash, "x" and two hex digits. At
// most `limit` characters of that are kept; a cut is marked with "…" after
// them.
inline std::string printableExcerpt(std::string_view bytes, size_t limit) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    std::string piece;
    if (byte == '\\') {
      piece = "\\\\";
    } else if (byte >= 0x20 && byte < 0x7f) {
      piece = std::string(1, c);
    } else {
      piece = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xf]};
    }
    if (out.size() + piece.size() > limit) return out + "…";
    out += piece;
  }
  return out;
}

}  // namespace talvo
