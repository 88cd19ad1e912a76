/*
 * Walks a chosen sprite folder into the list of files an import uploads, and reads one of them
 * back for sending. walkRawSpriteFolder checks the folder itself, then walkDirectory recurses
 * through it, filling one shared Walk with the files in order, the ignored count and the running
 * byte total. isRawSpriteCandidate decides which entries are uploaded. readRawSprite runs later,
 * once for each walked file, and checks that the file still has the type and size the walk
 * recorded.
 */
#include "studio/raw_sprite_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "app/config/patterns.h"
#include "base/unique_fd.h"

namespace talvo::studio {
namespace fs = std::filesystem;
namespace {

// Longer names are no raw sprite names; the pattern never sees them.
constexpr size_t kMaxSpriteName = 64;

struct Walk {
  const fs::path& root;
  RawSpriteFolder found;
  int64_t total = 0;
};

// Lists the whole directory before looking at any entry, so the entries can be sorted. Recursing
// at each subdirectory's sorted place gives depth-first lexical order: "a.png", "b/x.png",
// "c.png".
Status walkDirectory(const fs::path& directory, const std::string& prefix, Walk& walk) {
  std::error_code failure;
  std::vector<fs::directory_entry> entries;
  // The loop stops at the first iterator error, and the error is reported below, so a directory
  // that can only be partly read fails the walk.
  for (fs::directory_iterator it(directory, failure), end; !failure && it != end; it.increment(failure)) {
    entries.push_back(*it);
  }
  if (failure) return Error(directory.string() + ": " + failure.message());
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const fs::directory_entry& entry : entries) {
    // symlink_status does not follow links, so a link anywhere fails the whole walk, even one that
    // would not be a candidate.
    fs::file_status status = entry.symlink_status(failure);
    if (failure) return Error(entry.path().string() + ": " + failure.message());
    if (fs::is_symlink(status)) return Error("raw sprite folder contains a symbolic link");
    // Relative paths are built with "/" from the prefix, whatever the platform's separator.
    std::string relative = prefix + entry.path().filename().string();
    if (fs::is_directory(status)) {
      if (Status inner = walkDirectory(entry.path(), relative + "/", walk); !inner) return inner;
      continue;
    }
    // Non-candidates of any type, sockets and devices included, are only counted; the regular-file
    // and size checks apply to candidates alone.
    if (!isRawSpriteCandidate(relative)) {
      ++walk.found.ignored;
      continue;
    }
    if (!fs::is_regular_file(status)) return Error("raw sprite file exceeds 18 MiB: " + relative);
    auto size = static_cast<int64_t>(entry.file_size(failure));
    if (failure) return Error(entry.path().string() + ": " + failure.message());
    if (size > kRawSpriteFileLimit) return Error("raw sprite file exceeds 18 MiB: " + relative);
    // The total lives in the shared Walk, so it sums across all subdirectories. With 18 MiB files,
    // 28 give 504 MiB and pass, and the 29th reaches 522 MiB and fails the walk.
    walk.total += size;
    if (walk.total > kRawSpriteFolderLimit) return Error("raw sprite folder exceeds 512 MiB");
    walk.found.files.push_back({std::move(relative), entry.path(), size});
  }
  return okStatus();
}

}  // namespace

// The ".png" test is case-sensitive, so "A.PNG" only counts if its base name matches the pattern.
// The pattern only ever sees the base name, never the directories above it.
bool isRawSpriteCandidate(std::string_view relative) {
  if (relative.size() >= 4 && relative.substr(relative.size() - 4) == ".png") return true;
  size_t slash = relative.rfind('/');
  std::string_view base = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  return matchesBounded(base, processPatterns().rawSpriteFile, kMaxSpriteName);
}

Result<RawSpriteFolder> walkRawSpriteFolder(const fs::path& folder) {
  std::error_code failure;
  fs::file_status status = fs::symlink_status(folder, failure);
  // symlink_status is used here too, so a link to a directory is refused like a missing path.
  if (failure || !fs::is_directory(status)) return Error("choose a regular sprite directory");
  Walk walk{folder, {}, 0};
  if (Status walked = walkDirectory(folder, "", walk); !walked) return walked.error();
  // A folder whose files were all ignored fails too, so an import never begins with nothing to
  // send.
  if (walk.found.files.empty()) return Error("the folder contains no raw PNG sprites or indexed group sources");
  return std::move(walk.found);
}

Result<std::string> readRawSprite(const RawSpriteFile& file) {
  const std::string changed = "raw sprite changed during import: " + file.path.filename().string();
  // O_NOFOLLOW only guards the last path component; the directories above it were checked by the
  // walk.
  UniqueFd fd(::open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    // A link in the file's place: O_NOFOLLOW refuses it with ELOOP.
    if (errno == ELOOP) return Error(changed);
    return Error("open " + file.relative + ": " + errnoText());
  }
  struct stat opened {};
  // Checks the opened descriptor, so a directory or device put in the file's place after the walk
  // is caught.
  if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return Error(changed);

  const Error changedSize("raw sprite changed size during import");
  // One byte more than the walk saw tells a file that grew from one that
  // didn't, without reading the rest of it.
  std::string bytes(static_cast<size_t>(file.size) + 1, '\0');
  size_t used = 0;
  // Reads until the buffer is full or end of file. With a walked size of 100, the buffer holds
  // 101: a file that grew fills all 101, one that shrank to 80 stops at 80, and both fail the
  // check below.
  while (used < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    // Every read error except EINTR is reported as a size change, as the header states.
    if (n < 0) return changedSize;
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used != static_cast<size_t>(file.size)) return changedSize;
  bytes.resize(used);
  return bytes;
}

}  // namespace talvo::studio
