// The atomic file write: a reader of the target sees either the old file or
// the whole new one, never a half-written file, even when the process dies
// mid-write.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace talvo {

// Writes `bytes` to a new temporary file ".talvo-save-XXXXXX" (mode 0600) in
// the directory of `path`, flushes it to stable storage, closes it and renames
// it over `path`. The target therefore ends with `mode` (0600 unless given),
// set on the temporary file before the rename. The temporary name
// is removed on every way out; only a crash of the process can leave one
// behind. Errors read "context: cause". Safe to call from any thread; two
// concurrent writes to one path leave one of the two files, whole.
Status writeLauncherFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600);

}  // namespace talvo
