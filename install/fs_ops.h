// Small file-system operations the installation needs with exact modes and
// error texts, which std::filesystem doesn't give (it creates directories
// with 0777 and words its errors its own way).
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "base/result.h"

namespace talvo::install {

// Creates `path` and any missing parents with `mode` (before the umask).
// Existing directories are fine. Errors: "mkdir PATH: cause".
Status makeDirectories(const std::filesystem::path& path, mode_t mode);

// True when anything (a file, directory, link, even a dangling one) is at
// `path`.
bool entryExists(const std::filesystem::path& path);

// Renames `from` to `to` (replacing a file there). Errors: "rename FROM TO:
// cause".
Status renameEntry(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes `path` and everything below it; absence is success. Errors are
// libstd's text.
Status removeTree(const std::filesystem::path& path);

}  // namespace talvo::install
