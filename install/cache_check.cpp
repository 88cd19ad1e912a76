/*
 * Answers whether the game client's cache directory exists and looks filled, without ever writing
 * into the cache itself. ensureCacheAt runs under one process-wide mutex: it creates the
 * directory, then reports to the sink which of two states cacheLooksPopulated found.
 * cacheLooksPopulated needs a non-empty data file and all six index files, then checks three
 * sample entries with cacheEntryHeaderOK. That function reads the 6-byte index entry, follows its
 * first sector into the data file and matches the sector's 8-byte header against the expected
 * file, chunk 0 and index.
 */
#include "install/cache_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/paths.h"
#include "base/unique_fd.h"
#include "install/fs_ops.h"

namespace talvo::install {
namespace {

// An 8-byte sector header plus 512 data bytes; the data file is addressed in whole sectors.
constexpr int64_t kSectorSize = 520;
constexpr int64_t kIndexEntrySize = 6;

// A function-local static is built on first use, so every ensureCacheAt call in the process shares
// this one mutex.
std::mutex& cacheLock() {
  static std::mutex lock;
  return lock;
}

// Exactly `size` bytes at `offset`, or false.
bool readAt(const std::filesystem::path& path, int64_t offset, unsigned char* out, size_t size) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return false;
  size_t done = 0;
  while (done < size) {
    // The offset grows with `done`, so a short read resumes where the last one ended.
    ssize_t n = ::pread(file.get(), out + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    // A zero return means end of file before `size` bytes arrived, so a file shorter than the
    // entry or header reads as false.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads `count` bytes, most significant first. For example {0x01, 0x02, 0x03} with count 3 gives
// 0x010203 = 66051. A count of at most 4 fits the uint32_t.
uint32_t bigEndian(const unsigned char* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

std::filesystem::path indexPath(const std::filesystem::path& cacheDir, int index) {
  return cacheDir / ("main_file_cache.idx" + std::to_string(index));
}

}  // namespace

std::filesystem::path clientCacheDir() {
  // An empty path here makes ensureCacheAt fail with the home-directory error rather than create a
  // relative "game" directory.
  if (homeDir().empty()) return {};
  return installRoot() / "game";
}

Status ensureCache(const ProgressSink& sink) { return ensureCacheAt(clientCacheDir(), sink); }

Status ensureCacheAt(const std::filesystem::path& cacheDir, const ProgressSink& sink) {
  // The lock is taken before any check, so directory creation and the sink report happen under it.
  std::lock_guard hold(cacheLock());
  if (cacheDir.empty()) return Error("could not resolve user home directory");
  if (Status made = makeDirectories(cacheDir, 0755); !made) return made;
  if (sink) {
    sink("Game cache",
         cacheLooksPopulated(cacheDir) ? "Client-managed · local cache present" : "Client-managed · hydrates on launch",
         100);
  }
  return okStatus();
}

bool cacheLooksPopulated(const std::filesystem::path& cacheDir) {
  struct stat info {};
  // stat follows symbolic links; a data file that is missing or has size 0 means not populated.
  if (::stat((cacheDir / "main_file_cache.dat").c_str(), &info) != 0 || info.st_size <= 0) return false;
  for (int index = 0; index <= 5; ++index) {
    // Only the existence of indexes 0 to 5 is checked here; their contents are read only for the
    // three entries below.
    if (::stat(indexPath(cacheDir, index).c_str(), &info) != 0) return false;
  }
  return cacheEntryHeaderOK(cacheDir, 1, 167) && cacheEntryHeaderOK(cacheDir, 1, 246) &&
         cacheEntryHeaderOK(cacheDir, 5, 598);
}

bool cacheEntryHeaderOK(const std::filesystem::path& cacheDir, int index, int file) {
  if (index < 0 || file < 0) return false;
  std::array<unsigned char, kIndexEntrySize> entry{};
  // Entries are fixed-size, so file 167 of index 1 sits at byte 6 * 167 = 1002 of
  // "main_file_cache.idx1".
  if (!readAt(indexPath(cacheDir, index), kIndexEntrySize * file, entry.data(), entry.size())) return false;
  uint32_t size = bigEndian(entry.data(), 3);
  uint32_t sector = bigEndian(entry.data() + 3, 3);
  // Sector 0 is refused along with size 0, so an entry that was never written counts as missing.
  if (size == 0 || sector == 0) return false;

  std::array<unsigned char, 8> header{};
  // Sector 3 starts at byte 520 * 3 = 1560. The sector number has at most 24 bits, so the int64_t
  // product cannot overflow.
  if (!readAt(cacheDir / "main_file_cache.dat", kSectorSize * sector, header.data(), header.size())) return false;
  // Header bytes 0-1 hold the file number and 2-3 the chunk, which must be 0 for a first sector.
  // Bytes 4-6 (next sector) are skipped, and byte 7 must be index + 1, for example 6 for index 5.
  return bigEndian(header.data(), 2) == static_cast<uint32_t>(file) && bigEndian(header.data() + 2, 2) == 0 &&
         header[7] == static_cast<unsigned>(index + 1);
}

}  // namespace talvo::install
