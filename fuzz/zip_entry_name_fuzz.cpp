// Zip entry names: the check that keeps an archive's files inside the folder
// it is unpacked into. The first byte picks a destination; the rest is the
// name. A name that is accepted must land on the destination or below it,
// judged component by component here rather than by the checker's own means.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "install/zip_entry_target.h"

namespace {

bool staysBelow(const std::filesystem::path& destination, const std::filesystem::path& target) {
  auto part = target.begin();
  for (const auto& wanted : destination) {
    if (wanted.empty()) continue;  // the empty last part of a path that ends in "/"
    if (part == target.end() || *part != wanted) return false;
    ++part;
  }
  for (; part != target.end(); ++part) {
    if (*part == ".." || *part == ".") return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::array<std::filesystem::path, 4> destinations{"/", "/home/player/Talvo/jre", "/tmp/t",
                                                                 "/home/player/Talvo/.staging-1/a.b"};
  if (size == 0) return 0;
  const std::filesystem::path& destination = destinations[data[0] % destinations.size()];
  std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);

  auto target = talvo::install::zipEntryTarget(destination, name);
  if (!target) return 0;
  FUZZ_CHECK(!name.starts_with('/'));
  FUZZ_CHECK(target->is_absolute());
  FUZZ_CHECK(*target == target->lexically_normal() || *target == target->lexically_normal().parent_path());
  FUZZ_CHECK(staysBelow(destination, *target));
  return 0;
}
