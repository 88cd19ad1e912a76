// Where an archive entry may be written: only below the destination.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace talvo::install {

// The cleaned path of entry `name` below `destination` (absolute and
// cleaned). A name that would land outside it ("../x", "a/../../x") and a
// name that begins with "/" are refused with "zip entry escapes destination:
// NAME"; "a/../x" is the file x directly below the destination. Pure.
Result<std::filesystem::path> zipEntryTarget(const std::filesystem::path& destination, std::string_view name);

}  // namespace talvo::install
