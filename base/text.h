// Small text helpers shared by every area.
#pragma once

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

}  // namespace talvo
