#include "install/zip_entry_target.h"

#include <string>

namespace talvo::install {

Result<std::filesystem::path> zipEntryTarget(const std::filesystem::path& destination, std::string_view name) {
  Error escapes("zip entry escapes destination: " + std::string(name));
  // An absolute name can't leave the destination once joined below it, but
  // no archive we ship has one: it is a sign of a crafted archive.
  if (name.starts_with('/')) return escapes;
  std::filesystem::path target = (destination / std::filesystem::path(name)).lexically_normal();
  if (!target.has_filename() && target.has_parent_path() && target != target.root_path()) {
    target = target.parent_path();  // "dir/" names the directory itself
  }
  std::filesystem::path relative = target.lexically_relative(destination);
  std::string text = relative.generic_string();
  if (relative.empty() || text == ".." || text.starts_with("../")) return escapes;
  return target;
}

}  // namespace talvo::install
