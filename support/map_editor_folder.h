// The remembered map-editor folder: one absolute path, the package root last
// accepted (shared by both editors), kept across launcher runs in the file
// "map-editor-folder" of the install root, without a trailing newline.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"

namespace talvo::support {

// The file's text; a missing file reads as "". Other failures: "<cause>".
Result<std::string> readMapEditorFolder(const std::filesystem::path& file);

// Creates the file's directory (0700) when missing, then replaces the file
// atomically (temporary file, flushed, renamed): a reader sees the old text
// or the new, never a part.
Status saveMapEditorFolder(const std::filesystem::path& file, const std::string& text);

}  // namespace talvo::support
