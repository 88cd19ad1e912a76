// The ids in the asset proxy's paths: a plain decimal number of at most 31
// bits, written the one way it is written back. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvo::desktop {

// The id in `path` after `prefix` and before `suffix` (empty: none). The
// rest must be non-empty and hold no "/"; what remains once the suffix is
// cut off must be a decimal number up to 2147483647 with no sign and no
// leading zero ("0" itself is fine). Nothing otherwise.
std::optional<uint32_t> numericProxyID(std::string_view path, std::string_view prefix, std::string_view suffix);

}  // namespace talvo::desktop
