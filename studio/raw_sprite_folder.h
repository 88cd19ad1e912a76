// The local side of the raw sprite import: which files of a chosen folder are
// uploaded, and reading one of them safely. The folder is the user's, but
// anything in it may change while an import runs, so a file is opened
// without following links and judged by the opened descriptor, never by its
// name a second time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace talvo::studio {

// The largest raw sprite file: 18 MiB; the most all of them together: 512 MiB.
inline constexpr int64_t kRawSpriteFileLimit = 18LL * 1024 * 1024;
inline constexpr int64_t kRawSpriteFolderLimit = 512LL * 1024 * 1024;

struct RawSpriteFile {
  std::string relative;  // path under the folder, "/" separated
  std::filesystem::path path;
  int64_t size = 0;  // as the walk saw it
};

struct RawSpriteFolder {
  std::vector<RawSpriteFile> files;  // in walk order: lexical, depth first
  int64_t ignored = 0;               // files that are not raw sprites
};

// Whether a file at `relative` is uploaded: a path ending in ".png", or a base
// name "4_1_2.json", "5_10_20.toml", "4_1_2_frame3.png". Pure.
bool isRawSpriteCandidate(std::string_view relative);

// Walks `folder` in lexical order. Errors: "choose a regular sprite directory"
// (not a directory, or a link), "raw sprite folder contains a symbolic link"
// (any link inside), "raw sprite file exceeds 18 MiB: REL" (a candidate that
// is larger or not a regular file), "raw sprite folder exceeds 512 MiB",
// "the folder contains no raw PNG sprites or indexed group sources", or the
// walk's own error. Calling thread.
Result<RawSpriteFolder> walkRawSpriteFolder(const std::filesystem::path& folder);

// The bytes of one walked file. It is opened without following a link and
// without blocking (a FIFO put in its place must not hang the import), and the
// opened descriptor must still be a regular file: "raw sprite changed during
// import: NAME" otherwise (NAME is the base name). A length other than the
// walk's (so never more than 18 MiB, and the folder's 512 MiB sum stays
// true), or a read error: "raw sprite changed size during import". At most
// the walked size plus one byte is read. Any other opening error comes back
// as it is ("open REL: cause").
Result<std::string> readRawSprite(const RawSpriteFile& file);

}  // namespace talvo::studio
