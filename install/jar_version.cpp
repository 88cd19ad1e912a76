/*
 * Reads a JAR's manifest through libzip and pulls out its Implementation-Version.
 * readManifestEntry opens the archive read-only, locates the manifest entry, checks its stated
 * size against a cap and reads it whole. readJarImplementationVersion then scans that text line by
 * line for the key. Every failure becomes an empty optional and, from there, an empty string.
 */
#include "install/jar_version.h"

#include <zip.h>

#include <memory>
#include <optional>
#include <string_view>

#include "base/text.h"

namespace talvo::install {
namespace {

// An entry whose stat size is above this is refused before any buffer is allocated.
constexpr zip_uint64_t kMaxManifestEntryBytes = 8 * 1024 * 1024;
constexpr std::string_view kVersionKey = "Implementation-Version:";

// zip_discard closes the read-only archive without writing anything back.
struct ArchiveClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryClose {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

std::optional<std::string> readManifestEntry(const std::filesystem::path& path) {
  int error = 0;
  std::unique_ptr<zip_t, ArchiveClose> archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
  if (!archive) return std::nullopt;
  // With duplicate names libzip's lookup answers the first entry; names are
  // compared as raw bytes.
  zip_int64_t index = zip_name_locate(archive.get(), "META-INF/MANIFEST.MF", ZIP_FL_ENC_RAW);
  if (index < 0) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0) return std::nullopt;
  // Without a known size the buffer cannot be sized up front, so such an entry is refused.
  if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxManifestEntryBytes) return std::nullopt;
  std::unique_ptr<zip_file_t, EntryClose> entry(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
  if (!entry) return std::nullopt;
  std::string bytes(stat.size, '\0');
  zip_uint64_t filled = 0;
  // zip_fread may return fewer bytes than asked for, so reads repeat. A 0 ends the loop early, and
  // the resize below trims the buffer to what actually arrived.
  while (filled < stat.size) {
    zip_int64_t n = zip_fread(entry.get(), bytes.data() + filled, stat.size - filled);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    filled += static_cast<zip_uint64_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

std::string readJarImplementationVersion(const std::filesystem::path& clientPath) {
  std::optional<std::string> manifest = readManifestEntry(clientPath);
  if (!manifest) return "";
  std::string_view rest(*manifest);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The match is case-sensitive and only at the start of a line. For example,
    // "Implementation-Version: 1.2.3 \r" gives "1.2.3".
    if (line.substr(0, kVersionKey.size()) == kVersionKey)
      return std::string(trimSpace(line.substr(kVersionKey.size())));
  }
  return "";
}

}  // namespace talvo::install
