// Extraction of a ZIP archive (the Java runtime's) into a directory.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "install/progress.h"

namespace talvo::install {

// Writes every entry of `archive` below `destination`, in central-directory
// order. Directory entries may be missing: parents are made for every file
// (mode 0755). Files get the permission bits their entry records (0666 when
// it records none), before the umask; an existing file is truncated. Every
// entry's CRC-32 is checked as it is read.
//
// Refused, before anything of that entry is written: names that leave the
// destination or begin with "/" ("zip entry escapes destination: %s") and
// symbolic links ("zip entry is a symbolic link: %s"), so that nothing an
// archive holds can point or write outside the destination.
//
// Errors: "open ARCHIVE: cause", the two refusals, "mkdir PATH: cause",
// "extract NAME: cause" (also a CRC mismatch). Entries written before a
// failure stay for the caller to remove. After each file, with a sink:
// "Extracting", "%d / %d files" (entries so far, all entries). Blocks the
// calling thread; the sink runs on it.
Status unzipTo(const std::filesystem::path& archive, const std::filesystem::path& destination,
               const ProgressSink& sink);

}  // namespace talvo::install
