/*
 * Finds the payload directory beside the executable by testing candidate paths in order and
 * returning the first one that is an existing directory.
 */
#include "install/payload_root.h"

#include <system_error>
#include <vector>

namespace talvo::install {

std::filesystem::path bundledPayloadRootFor(const std::filesystem::path& executable, std::string_view system) {
  std::filesystem::path directory = executable.lexically_normal().parent_path();
  std::vector<std::filesystem::path> candidates;
  // Tried first on darwin. lexically_normal folds the "..", so "/A.app/Contents/MacOS/l" gives
  // "/A.app/Contents/Resources/payload".
  if (system == "darwin") candidates.push_back((directory / ".." / "Resources" / "payload").lexically_normal());
  candidates.push_back(directory / "payload");
  for (const auto& candidate : candidates) {
    std::error_code error;
    // A failing check counts as "not a directory" and moves on to the next candidate.
    if (std::filesystem::is_directory(candidate, error)) return candidate;
  }
  return {};
}

std::filesystem::path bundledPayloadRoot() {
  std::error_code error;
  // On Linux this link resolves to the running executable's path; any failure yields an empty
  // result.
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) return {};
  return bundledPayloadRootFor(executable, "linux");
}

}  // namespace talvo::install
