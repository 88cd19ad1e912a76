// A fresh, empty home directory for one test: HOME points at it while the
// object lives, so installRoot() and the launcher log stay inside it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace talvo::testing {

// Copying is deleted so that only one object restores HOME and removes the folder. The constructor
// saves the old HOME, lets mkdtemp replace the X's of talvo-home-XXXXXX under the temp directory
// in place, and points HOME at the result.
class TempHome {
 public:
  TempHome() {
    if (const char* old = ::getenv("HOME")) previous_ = old;
    std::string pattern = (std::filesystem::temp_directory_path() / "talvo-home-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    ::setenv("HOME", dir_.c_str(), 1);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  // Restores HOME as it was found: set back to the saved value, or unset if there was none. Then
  // it removes the whole tree and ignores errors, so the destructor never throws.
  ~TempHome() {
    if (previous_)
      ::setenv("HOME", previous_->c_str(), 1);
    else
      ::unsetenv("HOME");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  const std::filesystem::path& dir() const { return dir_; }
  // Only builds the path to the Talvo folder inside the fresh home; nothing here creates it.
  std::filesystem::path root() const { return dir_ / "Talvo"; }

 private:
  std::filesystem::path dir_;
  std::optional<std::string> previous_;
};

// Returns nullopt when the file cannot be opened, so a missing file differs from an empty one. The
// bytes are read in binary mode and kept unchanged.
inline std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates any missing parent folders first, then replaces the whole file.
inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace talvo::testing
