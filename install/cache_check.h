// The game cache root: the game client fills install root / "game" itself
// when it starts; the launcher only makes sure the directory exists and
// tells, from a few well-known entries, whether a populated cache is there.
//
// Cache format (big-endian): "main_file_cache.dat" is a run of 520-byte
// sectors, each an 8-byte header (file number u16, chunk u16, next sector
// u24, index number + 1 u8) and 512 data bytes; "main_file_cache.idx%d" holds
// one 6-byte entry per file (size u24, first sector u24).
#pragma once

#include <filesystem>

#include "base/result.h"
#include "install/progress.h"

namespace talvo::install {

// install root / "game", or empty when the home directory is unknown.
std::filesystem::path clientCacheDir();

// Holds the cache lock; creates the cache directory (0755, with parents).
// Errors: "could not resolve user home directory", "mkdir PATH: cause".
// With a sink: "Game cache", "Client-managed · local cache present" or
// "Client-managed · hydrates on launch", 100.
Status ensureCache(const ProgressSink& sink);
// The same for another cache directory (tests).
Status ensureCacheAt(const std::filesystem::path& cacheDir, const ProgressSink& sink);

// The data file is not empty, index files 0 to 5 exist, and the entries of
// index 1 file 167, index 1 file 246 and index 5 file 598 point at sectors
// that begin those files. Never fails: any problem means false.
bool cacheLooksPopulated(const std::filesystem::path& cacheDir);

// Index `index`'s entry for `file` has a size and first sector above 0, and
// the data file's sector there starts file `file`, chunk 0, of that index.
bool cacheEntryHeaderOK(const std::filesystem::path& cacheDir, int index, int file);

}  // namespace talvo::install
