#include "install/hashed_file_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/random.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::install {
namespace {

using testing::readFile;
using testing::TempDir;

std::string oneShotSHA256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return hexEncode(std::string(reinterpret_cast<char*>(digest), length));
}

UniqueFd createFile(const std::filesystem::path& path) {
  return UniqueFd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

// Streams that end before a block, on a block's or a chunk's edge, or run
// through every chunk several times (so both workers must hand chunks back
// for the stream to go on), in the pieces a TLS reader hands over and in
// others: the file holds exactly the stream and the digest is the stream's.
TEST(HashedFileWriter, WritesAndHashesTheWholeStream) {
  constexpr size_t chunk = HashedFileWriter::kChunkBytes;
  std::string bytes = randomBytes(HashedFileWriter::kChunks * chunk * 2 + 17).value_or("");
  ASSERT_FALSE(bytes.empty());
  TempDir dir;
  int file = 0;
  for (size_t length : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, chunk - 1, chunk, chunk + 1, bytes.size()}) {
    for (size_t piece : {size_t{16384}, size_t{999983}}) {
      std::string_view stream = std::string_view(bytes).substr(0, length);
      std::filesystem::path path = dir / ("file-" + std::to_string(++file));
      HashedFileWriter writer(createFile(path));
      ASSERT_TRUE(writer.valid());
      for (size_t at = 0; at < stream.size(); at += piece) {
        Status written = writer.write(stream.substr(at, piece));
        ASSERT_TRUE(written.ok()) << written.message();
        ASSERT_TRUE(writer.write("").ok());
      }
      Result<std::string> digest = writer.finish();
      ASSERT_TRUE(digest.ok()) << digest.message();
      EXPECT_EQ(*digest, oneShotSHA256(stream)) << length << " bytes in pieces of " << piece;
      ASSERT_TRUE(writer.sync().ok());
      ASSERT_TRUE(writer.close().ok());
      EXPECT_TRUE(readFile(path) == stream) << length << " bytes in pieces of " << piece;
      EXPECT_FALSE(writer.finish().ok()) << "a file is finished once";
      EXPECT_FALSE(writer.write("x").ok()) << "nothing is added after the finish";
    }
  }
}

// The caller reuses its buffer as soon as write() returns (libcurl does),
// so what is written and hashed must be a copy taken then.
TEST(HashedFileWriter, TakesTheBytesAsTheyWereWhenAdded) {
  std::string original = randomBytes(3 * HashedFileWriter::kChunkBytes + 5).value_or("");
  ASSERT_FALSE(original.empty());
  TempDir dir;
  HashedFileWriter writer(createFile(dir / "file"));
  std::string buffer;
  for (size_t at = 0; at < original.size(); at += 16384) {
    buffer.assign(original, at, 16384);
    ASSERT_TRUE(writer.write(buffer).ok());
    std::fill(buffer.begin(), buffer.end(), 'x');
  }
  Result<std::string> digest = writer.finish();
  ASSERT_TRUE(digest.ok()) << digest.message();
  EXPECT_EQ(*digest, oneShotSHA256(original));
  ASSERT_TRUE(writer.close().ok());
  EXPECT_TRUE(readFile(dir / "file") == original);
}

// The point of the writer: on a filesystem with direct I/O the full chunks
// reach the disk without passing through the page cache, so none of their
// pages is cached afterwards (only the unaligned end is).
TEST(HashedFileWriter, FullChunksBypassThePageCache) {
  constexpr size_t chunk = HashedFileWriter::kChunkBytes;
  std::string bytes = randomBytes(2 * chunk + 100).value_or("");
  ASSERT_FALSE(bytes.empty());
  TempDir dir;
  HashedFileWriter writer(createFile(dir / "file"));
  for (size_t at = 0; at < bytes.size(); at += 16384) ASSERT_TRUE(writer.write(bytes.substr(at, 16384)).ok());
  ASSERT_TRUE(writer.finish().ok());
  ASSERT_TRUE(writer.close().ok());
  ASSERT_TRUE(writer.wroteDirect()) << "the temporary directory's filesystem took no direct writes";

  UniqueFd fd(::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC));
  void* mapped = ::mmap(nullptr, bytes.size(), PROT_READ, MAP_SHARED, fd.get(), 0);
  ASSERT_NE(mapped, MAP_FAILED);
  long page = ::sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> resident((bytes.size() + page - 1) / page);
  ASSERT_EQ(::mincore(mapped, bytes.size(), resident.data()), 0);
  ::munmap(mapped, bytes.size());
  size_t chunkPages = 2 * chunk / page;
  size_t cached = std::count_if(resident.begin(), resident.begin() + chunkPages, [](unsigned char r) { return r & 1; });
  EXPECT_EQ(cached, 0u) << "pages of the full chunks in the page cache";
}

// A write that fails on the writer's thread is not lost: the caller gets it
// from a later write() or from finish(), and writing stops there.
TEST(HashedFileWriter, AFailedWriteReachesTheCaller) {
  std::string piece(16384, 'a');
  {
    HashedFileWriter writer(UniqueFd(::open("/dev/full", O_WRONLY | O_CLOEXEC)));
    ASSERT_TRUE(writer.valid());
    Status failed = okStatus();
    for (size_t written = 0; failed.ok() && written < 16 * HashedFileWriter::kChunkBytes; written += piece.size()) {
      failed = writer.write(piece);
    }
    ASSERT_FALSE(failed.ok()) << "every write of a full device succeeded";
    EXPECT_EQ(failed.message(), "No space left on device");
    EXPECT_FALSE(writer.finish().ok());
  }
  {
    HashedFileWriter writer(UniqueFd(::open("/dev/full", O_WRONLY | O_CLOEXEC)));
    ASSERT_TRUE(writer.write(piece).ok());  // less than a chunk: written at the finish
    Result<std::string> digest = writer.finish();
    ASSERT_FALSE(digest.ok());
    EXPECT_EQ(digest.message(), "No space left on device");
  }
}

}  // namespace
}  // namespace talvo::install
