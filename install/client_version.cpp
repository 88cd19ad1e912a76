#include "install/client_version.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "app/config/atomic_file.h"
#include "base/text.h"
#include "base/unique_fd.h"
#include "install/client_install.h"
#include "install/jar_version.h"
#include "install/release_files.h"

namespace talvo::install {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two digit strings without leading zeros: the longer is larger, else the
// first differing digit decides.
int compareDigits(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The file's bytes, or nothing when it can't be opened or read (a
// directory in its place included).
std::optional<std::string> readWhole(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return std::nullopt;
  std::string bytes;
  std::array<char, 4096> buffer{};
  while (true) {
    ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer.data(), static_cast<size_t>(n));
  }
}

}  // namespace

std::optional<std::vector<std::string>> parseClientReleaseVersion(std::string_view text) {
  std::vector<std::string> parts;
  bool nonZero = false;
  size_t start = 0;
  while (true) {
    size_t end = text.find('.', start);
    std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty()) return std::nullopt;
    for (char c : part) {
      if (!isDigit(c)) return std::nullopt;
    }
    size_t significant = part.find_first_not_of('0');
    if (significant == std::string_view::npos) {
      parts.emplace_back("0");
    } else {
      parts.emplace_back(part.substr(significant));
      nonZero = true;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (!nonZero) return std::nullopt;
  return parts;
}

ClientVersionOrder compareClientReleaseVersions(std::string_view a, std::string_view b) {
  std::optional<std::vector<std::string>> left = parseClientReleaseVersion(a);
  std::optional<std::vector<std::string>> right = parseClientReleaseVersion(b);
  if (!left || !right) return {0, false};
  if (left->size() != right->size()) return {left->size() < right->size() ? -1 : 1, true};
  for (size_t i = 0; i < left->size(); ++i) {
    if (int order = compareDigits((*left)[i], (*right)[i]); order != 0) return {order, true};
  }
  return {0, true};
}

std::string readLocalClientVersion(const std::filesystem::path& installRoot) {
  if (std::optional<std::string> text = readWhole(installRoot / "version.txt")) {
    if (std::string_view version = trimSpace(*text); !version.empty()) return std::string(version);
  }
  return readJarImplementationVersion(installRoot / kClientFile);
}

void saveLocalClientVersion(const std::filesystem::path& installRoot, const std::string& version) {
  // Replaced whole, like every launcher file: a link in its place is
  // replaced, never followed, and a reader never sees half a version.
  (void)writeLauncherFile(installRoot / "version.txt", version);
}

}  // namespace talvo::install
