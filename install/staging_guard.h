// A directory that belongs to one operation and is removed on every way out
// of it, whatever the outcome. Removal errors are ignored: a leftover is
// cleared before the next operation makes the directory again.
#pragma once

#include <filesystem>
#include <utility>

#include "install/fs_ops.h"

namespace talvo::install {

class StagingGuard {
 public:
  explicit StagingGuard(std::filesystem::path directory) : directory_(std::move(directory)) {}
  StagingGuard(const StagingGuard&) = delete;
  StagingGuard& operator=(const StagingGuard&) = delete;
  ~StagingGuard() { (void)removeTree(directory_); }

  const std::filesystem::path& path() const { return directory_; }

 private:
  std::filesystem::path directory_;
};

}  // namespace talvo::install
