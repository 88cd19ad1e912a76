// SHA-256 of a file, streamed so that files of any size hash in constant
// memory. Used by every verification of installed material.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace talvo::install {

// 64 lower-case hexadecimal characters, or "open PATH: cause" / "read PATH:
// cause". Any thread.
Result<std::string> fileSHA256(const std::filesystem::path& path);

// The same for a file already open as `fd`, read from its current offset to
// the end; `shownPath` names it in errors.
Result<std::string> descriptorSHA256(int fd, const std::filesystem::path& shownPath);

}  // namespace talvo::install
