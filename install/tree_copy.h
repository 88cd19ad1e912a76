// Copies of a runtime or client bundle that keep what matters: permission
// bits, symbolic links as links, and data flushed to stable storage.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "base/result.h"

namespace talvo::install {

// Copies the directory `source` to `destination`, which must not exist yet
// (it is created with the source's permission bits). Entries go in name
// order: directories recursively, symbolic links recreated with the same
// target text (never followed), regular files with copyRegularFile. Pipes,
// sockets and devices fail with "unsupported bundled runtime entry: %s"; a
// source that is not a directory with "source is not a directory: %s". The
// first error ends the copy; what was copied stays for the caller to remove.
Status copyTree(const std::filesystem::path& source, const std::filesystem::path& destination);

// Copies one regular file to `destination`, created exclusively (it must not
// exist) with the source's permission bits, or `fallbackMode` when the source
// can't be examined. The copy is flushed to stable storage; on any failure it
// is removed.
Status copyRegularFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                       mode_t fallbackMode);

}  // namespace talvo::install
