// The version a client archive states about itself.
#pragma once

#include <filesystem>
#include <string>

namespace talvo::install {

// The value of the first "Implementation-Version:" line of the archive's
// first entry named exactly "META-INF/MANIFEST.MF" (lines split at line
// feeds, one trailing carriage return dropped, continuation lines not
// joined), with surrounding white space removed. An empty string when the
// file is not a ZIP archive, has no such entry or line, or can't be read, and
// when the entry is larger than 8 MiB (no real manifest is; a larger one is
// not read into memory). Any thread.
std::string readJarImplementationVersion(const std::filesystem::path& clientPath);

}  // namespace talvo::install
