// The package payload directory that ships beside the launcher's executable
// and seeds a fresh installation ("jre", "client").
#pragma once

#include <filesystem>
#include <string_view>

namespace talvo::install {

// The payload directory for an executable at `executable` on `system`: for
// "darwin" the first existing directory of executable's directory /
// "../Resources/payload" and executable's directory / "payload"; for any
// other system only the latter. Empty when none exists.
std::filesystem::path bundledPayloadRootFor(const std::filesystem::path& executable, std::string_view system);

// bundledPayloadRootFor the running executable (/proc/self/exe) on "linux";
// empty when there is none or the executable's path is unknown.
std::filesystem::path bundledPayloadRoot();

}  // namespace talvo::install
