/*
 * Reads and writes the small text file that remembers the map-editor folder. Reading treats a
 * missing file as an empty folder text. Saving creates the parent directory when needed and then
 * hands the write to writeLauncherFile.
 */
#include "support/map_editor_folder.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "app/config/atomic_file.h"

namespace talvo::support {
namespace fs = std::filesystem;
namespace {

// A path is short; anything longer is not a folder this launcher wrote.
constexpr std::uintmax_t kMaxFolderFileBytes = 64 * 1024;

}  // namespace

Result<std::string> readMapEditorFolder(const fs::path& file) {
  std::error_code error;
  auto status = fs::status(file, error);
  // Only "no such file" is tolerated here; any other status failure is returned as its message.
  if (error && error != std::errc::no_such_file_or_directory) return Error(error.message());
  if (!fs::exists(status)) return std::string();
  if (!fs::is_regular_file(status)) return Error(file.string() + ": not a regular file");
  auto size = fs::file_size(file, error);
  if (error) return Error(error.message());
  if (size > kMaxFolderFileBytes) return Error(file.string() + ": too large");
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error(file.string() + ": cannot open");
  // The whole file is returned as read, with no trimming of blanks or newlines.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Status saveMapEditorFolder(const fs::path& file, const std::string& text) {
  fs::path dir = file.parent_path();
  std::error_code error;
  if (!dir.empty() && !fs::exists(dir, error)) {
    fs::create_directories(dir, error);
    if (error) return Error("create " + dir.string() + ": " + error.message());
    // owner_all limits the new directory to its owner. Only a directory this call has just created
    // is changed.
    fs::permissions(dir, fs::perms::owner_all, error);
  }
  return writeLauncherFile(file, text);
}

}  // namespace talvo::support
