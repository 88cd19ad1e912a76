// The streaming writer: every byte lands in order, completed stretches are
// on the disk before the final sync (the page cache's own counts say so),
// and a failure to hand a stretch over is returned, not dropped.
#include "base/writeback_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace talvo {
namespace {

namespace fs = std::filesystem;

// cachestat(2), Linux 6.5: the page cache's counts for a range of a file.
// Neither glibc nor these kernel headers declare it yet.
struct CacheRange {
  uint64_t offset;
  uint64_t length;
};
struct CacheCounts {
  uint64_t cached;
  uint64_t dirty;
  uint64_t writeback;
  uint64_t evicted;
  uint64_t recentlyEvicted;
};
constexpr long kCachestat = 451;

std::optional<CacheCounts> cacheCounts(int fd, int64_t offset, int64_t length) {
  CacheRange range{static_cast<uint64_t>(offset), static_cast<uint64_t>(length)};
  CacheCounts counts{};
  if (::syscall(kCachestat, fd, &range, &counts, 0) != 0) return std::nullopt;
  return counts;
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "talvo-writeback-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const char* name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

WritebackFile createFile(const fs::path& path) {
  return WritebackFile(UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)));
}

// Bytes that differ from one offset to the next, so a piece out of place
// or lost shows.
std::string patterned(size_t size, size_t from) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(((from + i) * 131 + (from + i) / 4093) & 0xff);
  return bytes;
}

TEST(WritebackFile, WritesEveryPieceInOrderAcrossStretches) {
  ScratchDir dir;
  WritebackFile file = createFile(dir / "out");
  ASSERT_TRUE(file.valid());
  // Pieces of odd sizes that straddle every stretch boundary, then a tail
  // shorter than a stretch.
  const size_t total = 2 * kWritebackStretch + 12345;
  std::string expected;
  for (size_t at = 0; at < total;) {
    size_t size = std::min<size_t>(total - at, 65536 + 777 * (at % 5));
    std::string piece = patterned(size, at);
    ASSERT_TRUE(file.write(piece).ok());
    expected += piece;
    at += size;
  }
  EXPECT_EQ(file.written(), static_cast<int64_t>(total));
  ASSERT_TRUE(file.sync().ok());
  ASSERT_TRUE(file.close().ok());

  std::ifstream in(dir / "out", std::ios::binary);
  std::string actual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(actual.size(), expected.size());
  EXPECT_TRUE(actual == expected) << "the file's bytes differ from what was written";
}

TEST(WritebackFile, CompletedStretchesReachTheDiskBeforeTheFinalSync) {
  ScratchDir dir;
  struct statfs where {};
  ASSERT_EQ(::statfs(dir.path().c_str(), &where), 0);
  if (where.f_type == TMPFS_MAGIC) GTEST_SKIP() << "memory-backed file system: nothing is ever written back";
  WritebackFile file = createFile(dir / "out");
  ASSERT_TRUE(file.valid());
  if (!cacheCounts(file.get(), 0, 1)) GTEST_SKIP() << "no cachestat in this kernel";

  // Three stretches and a bit: the kernel would keep all of it dirty for
  // half a minute on its own.
  const std::string piece = patterned(1 << 20, 0);
  for (int64_t at = 0; at < 3 * kWritebackStretch + (1 << 20); at += piece.size()) {
    ASSERT_TRUE(file.write(piece).ok());
  }
  // The first two stretches were waited for: nothing of them is dirty or
  // still on its way, though the file was never synced.
  std::optional<CacheCounts> done = cacheCounts(file.get(), 0, 2 * kWritebackStretch);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->dirty, 0u);
  EXPECT_EQ(done->writeback, 0u);
  // The tail past the last completed stretch waits for the caller's sync.
  std::optional<CacheCounts> tail = cacheCounts(file.get(), 3 * kWritebackStretch, 1 << 20);
  ASSERT_TRUE(tail);
  EXPECT_GT(tail->dirty, 0u);
}

TEST(WritebackFile, ReportsAWritebackItCannotStart) {
  // A character device takes the bytes but has no pages to write back: the
  // refusal must reach the caller, as a disk's failure would.
  WritebackFile sink(UniqueFd(::open("/dev/null", O_WRONLY | O_CLOEXEC)));
  ASSERT_TRUE(sink.valid());
  const std::string piece(1 << 20, 'x');
  Status last = okStatus();
  for (int64_t at = 0; at < kWritebackStretch && last.ok(); at += piece.size()) last = sink.write(piece);
  ASSERT_FALSE(last.ok());
  EXPECT_EQ(last.message(), "writeback: Illegal seek");
}

TEST(WritebackFile, ReportsAFailedWrite) {
  ScratchDir dir;
  { std::ofstream(dir / "ro") << "x"; }
  WritebackFile readOnly(UniqueFd(::open((dir / "ro").c_str(), O_RDONLY | O_CLOEXEC)));
  ASSERT_TRUE(readOnly.valid());
  Status written = readOnly.write("bytes");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.message(), "Bad file descriptor");
  EXPECT_EQ(readOnly.written(), 0);
}

}  // namespace
}  // namespace talvo
