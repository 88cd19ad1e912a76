/*
 * Extracts a ZIP archive with libzip. unzipTo opens it read-only and normalises the destination.
 * For each entry in index order it checks the path with zipEntryTarget, classifies the entry with
 * kindOf and refuses symlinks. It then makes directories or streams files through extractFile with
 * one shared buffer, reporting progress after each file. The archive handle is discarded, not
 * written back, on every exit.
 */
#include "install/unzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <memory>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "install/fs_ops.h"
#include "install/zip_entry_target.h"

namespace talvo::install {
namespace {

constexpr size_t kUnzipChunk = 64 * 1024;
constexpr mode_t kDefaultFileMode = 0666;

struct ArchiveClose {
  // zip_discard closes the archive without writing any changes, which suits an archive opened
  // read-only.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryClose {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

struct EntryKind {
  bool directory = false;
  bool symlink = false;
  mode_t permissions = kDefaultFileMode;
};

// Mode bits come from the external attributes only when the entry was made on Unix, where the high
// 16 bits hold st_mode; otherwise mode stays 0. For example, attributes 0x81ED0000 give mode
// 0100755, a regular file with permissions 0755.
EntryKind kindOf(zip_t* archive, zip_uint64_t index, const std::string& name) {
  EntryKind kind;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  mode_t mode = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
    mode = static_cast<mode_t>(attributes >> 16);
  }
  kind.directory = name.ends_with('/') || S_ISDIR(mode);
  kind.symlink = S_ISLNK(mode);
  // Mode 0 means nothing was recorded, so the 0666 default stays.
  if (mode != 0) kind.permissions = mode & 0777;
  return kind;
}

Status extractFile(zip_t* archive, zip_uint64_t index, const std::string& name, const std::filesystem::path& target,
                   mode_t permissions, std::vector<char>& buffer) {
  if (Status made = makeDirectories(target.parent_path(), 0755); !made) return made;
  std::unique_ptr<zip_file_t, EntryClose> entry(zip_fopen_index(archive, index, 0));
  if (!entry) return Error("extract " + name + ": " + zip_strerror(archive));
  // O_NOFOLLOW: a link already at the target is never written through.
  UniqueFd file(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, permissions));
  if (!file.valid()) return Error("extract " + name + ": open " + target.string() + ": " + errnoText());
  while (true) {
    // At the end of the entry the reader compares its CRC-32 and fails on a
    // mismatch.
    zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
    if (n < 0) return Error("extract " + name + ": " + zip_file_strerror(entry.get()));
    if (n == 0) break;
    if (Status written = writeAll(file.get(), std::string_view(buffer.data(), static_cast<size_t>(n))); !written) {
      return written.error().wrap("extract " + name + ": write " + target.string());
    }
  }
  // Closing the file explicitly lets a deferred write error surface. The entry is then released
  // and closed by hand, so that its error code is reported instead of being dropped by the
  // deleter.
  if (Status closed = file.close(); !closed) return closed.error().wrap("extract " + name + ": close");
  if (int code = zip_fclose(entry.release()); code != 0) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Error("extract " + name + ": " + text);
  }
  return okStatus();
}

}  // namespace

Status unzipTo(const std::filesystem::path& archivePath, const std::filesystem::path& destination,
               const ProgressSink& sink) {
  int openError = 0;
  std::unique_ptr<zip_t, ArchiveClose> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &openError));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, openError);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Error("open " + archivePath.string() + ": " + text);
  }
  // The root is made absolute and cleaned, with any trailing slash dropped, so that zipEntryTarget
  // compares against one canonical form; for example "/tmp/out/" becomes "/tmp/out".
  std::filesystem::path root = std::filesystem::absolute(destination).lexically_normal();
  if (!root.has_filename() && root.has_parent_path() && root != root.root_path()) root = root.parent_path();

  // A negative count, which libzip returns on error, makes the loop run zero times.
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  std::vector<char> buffer(kUnzipChunk);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
    if (rawName == nullptr) return Error("extract entry " + std::to_string(i) + ": " + zip_strerror(archive.get()));
    std::string name = rawName;
    Result<std::filesystem::path> target = zipEntryTarget(root, name);
    if (!target) return target.error();
    EntryKind kind = kindOf(archive.get(), index, name);
    if (kind.symlink) return Error("zip entry is a symbolic link: " + name);
    if (kind.directory) {
      if (Status made = makeDirectories(*target, 0755); !made) return made;
      continue;
    }
    if (Status done = extractFile(archive.get(), index, name, *target, kind.permissions, buffer); !done) return done;
    // The percentage counts i + 1 entries done out of all entries, directories included; the third
    // of 4 entries gives (2 * 100 + 100) / 4 = 75.
    if (sink) {
      sink("Extracting", std::to_string(i + 1) + " / " + std::to_string(count) + " files",
           static_cast<int>((i * 100 + 100) / count));
    }
  }
  return okStatus();
}

}  // namespace talvo::install
