// What the log readers need to know about a file: its size, its
// modification time and whether it is a directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "base/result.h"

namespace talvo::session {

struct FileInfo {
  int64_t size = 0;
  std::chrono::system_clock::time_point modified;
  bool directory = false;
  bool regular = false;
};

// How to treat a symbolic link at the path itself.
enum class Links { follow, doNotFollow };

// stat(2) (or lstat(2) with Links::doNotFollow) of `path`, the time to the
// nanosecond. Errors read "stat PATH: cause". Any thread.
Result<FileInfo> statFile(const std::filesystem::path& path, Links links = Links::follow);

// The same for a descriptor that is already open.
Result<FileInfo> statDescriptor(int fd, const std::filesystem::path& path);

}  // namespace talvo::session
