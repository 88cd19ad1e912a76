// Reading the end of a log file that another process keeps writing: the
// offset-based delta reads behind the log viewer, the crash relay and the
// support report. Every call opens the file afresh and takes no lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::session {

// A delta's maximum when the caller asks for less than one byte.
inline constexpr int64_t kDefaultDeltaBytes = 131072;
// No delta is ever longer than this.
inline constexpr int64_t kMaxDeltaBytes = 2097152;
// Whole-file reads return at most this many of the file's last bytes.
inline constexpr int64_t kWholeFileBytes = 16777216;

struct FileTail {
  std::string content;
  int64_t fromOffset = 0;  // file offset of content's first byte
  int64_t toOffset = 0;    // where the next delta starts
  int64_t size = 0;        // the file's size when it was read
  std::chrono::system_clock::time_point modified;
  bool fullReset = false;  // content replaces what the caller holds
};

// The length of the longest prefix of `bytes` that does not end inside a
// UTF-8 sequence whose remaining bytes could still arrive. A lead byte
// followed by too few continuation bytes at the very end is cut off; invalid
// bytes anywhere else stay (they can never become valid, so holding them
// back would stall a reader).
size_t completeUtf8Prefix(std::string_view bytes);

// How many leading bytes of `bytes` are continuation bytes of a character
// that began before it (at most three).
size_t leadingContinuationBytes(std::string_view bytes);

// The delta read. With `offset` equal to the size (above 0): nothing new.
// With `offset` at or below 0, past the end (the file was truncated or
// replaced) or more than `maximum` behind: a full reset with the file's last
// `maximum` bytes, beginning after the first line feed when the window does
// not start at the beginning. Otherwise the bytes from `offset` on, at most
// `maximum` of them even when the file grew after it was measured. Every
// delta ends on a whole UTF-8 character, and toOffset says where that is.
// `maximum` below 1 means kDefaultDeltaBytes; above kMaxDeltaBytes it is cut
// to that. Open, stat and read errors are returned as they are.
Result<FileTail> tailFileFrom(const std::filesystem::path& path, int64_t offset, int64_t maximum);

// The whole file when it is at most kWholeFileBytes long, else its last
// kWholeFileBytes (starting on a character boundary). Only that window is
// read. fromOffset and toOffset are 0, fullReset false.
Result<FileTail> readWholeFileEnd(const std::filesystem::path& path);

// Up to `count` bytes of `fd` from `offset` (fewer at the end of the file).
Result<std::string> readAt(int fd, int64_t offset, int64_t count);

}  // namespace talvo::session
