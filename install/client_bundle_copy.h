// Copies of a verified client bundle and the synced writes that stage one:
// nothing is copied that does not verify, and a copy counts only once it
// verifies where it lies.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "install/release_trust.h"

namespace talvo::install {

// Verifies the bundle in `source` (its error is returned), creates
// `destination` with mode 0700 (it must not exist: "mkdir PATH: cause"),
// copies the four files in copy order with copyRegularFile (the source's
// permission bits, 0644 when they can't be read), and verifies the copy. A
// failure after `destination` was created removes it. Blocks; any thread.
Status copyTrustedClientBundle(const std::filesystem::path& source, const std::filesystem::path& destination,
                               const ReleaseTrust& trust = builtInReleaseTrust());

// Creates `path` exclusively (it must not exist) with `mode` (before the
// umask), writes every byte, flushes them to stable storage and closes it.
// On a failure after the file was created it is removed; an existing file at
// `path` is never touched. Errors: "open PATH: cause", "write PATH: cause",
// "sync PATH: cause", "close PATH: cause". Any thread.
Status writeSyncedFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace talvo::install
