// The digest memo: a second check of the same unchanged file reads nothing,
// and any change to the file, even one that keeps its size and mtime, is
// read and caught.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "base/unique_fd.h"
#include "install/file_digest.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::install {
namespace {

using testing::TempDir;
using testing::writeFile;

struct Opened {
  UniqueFd fd;
  struct stat info {};
};

Opened openFile(const std::filesystem::path& path) {
  Opened opened{UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))};
  EXPECT_TRUE(opened.fd.valid());
  EXPECT_EQ(::fstat(opened.fd.get(), &opened.info), 0);
  return opened;
}

Result<std::string> digestOf(FileDigestMemo& memo, const std::filesystem::path& path) {
  Opened opened = openFile(path);
  return memo.digest(opened.fd.get(), opened.info, path);
}

// A clock far enough ahead that a file written now counts as settled.
FileDigestMemo::Clock later() {
  return [] { return std::chrono::system_clock::now() + std::chrono::seconds(60); };
}

// Waits until the file system's coarse clock has moved past `since`, so the
// next write gets a ctime of its own.
void waitForClockTick(const timespec& since) {
  timespec now{};
  do {
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  } while (now.tv_sec < since.tv_sec || (now.tv_sec == since.tv_sec && now.tv_nsec <= since.tv_nsec));
}

TEST(FileDigestMemo, ReusesTheDigestOfTheSameUnchangedFile) {
  TempDir dir;
  writeFile(dir / "client", std::string(3 << 20, 'a'));
  FileDigestMemo memo(later());
  auto first = digestOf(memo, dir / "client");
  ASSERT_TRUE(first.ok()) << first.message();
  EXPECT_EQ(*first, fileSHA256(dir / "client").value());
  EXPECT_EQ(memo.reuses(), 0u);
  auto second = digestOf(memo, dir / "client");
  ASSERT_TRUE(second.ok()) << second.message();
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(memo.reuses(), 1u);
}

// Each way of changing the file after it was hashed: the memo must read it
// again and give the new content's digest.
TEST(FileDigestMemo, AnyChangeAfterHashingIsReadAgain) {
  struct Case {
    const char* name;
    void (*change)(const std::filesystem::path&);
  };
  const Case cases[] = {
      {"same size, mtime put back",
       [](const std::filesystem::path& path) {
         struct stat before {};
         ASSERT_EQ(::stat(path.c_str(), &before), 0);
         UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
         ASSERT_EQ(::pwrite(fd.get(), "b", 1, 1000), 1);
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::futimens(fd.get(), times), 0);
       }},
      {"replaced by another file",
       [](const std::filesystem::path& path) {
         writeFile(path.string() + ".new", std::string(3 << 20, 'c'));
         std::filesystem::rename(path.string() + ".new", path);
       }},
      {"appended",
       [](const std::filesystem::path& path) {
         UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
         ASSERT_EQ(::write(fd.get(), "d", 1), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFile(dir / "client", std::string(3 << 20, 'a'));
    FileDigestMemo memo(later());
    auto first = digestOf(memo, dir / "client");
    ASSERT_TRUE(first.ok()) << first.message();

    waitForClockTick(openFile(dir / "client").info.st_ctim);
    c.change(dir / "client");
    auto second = digestOf(memo, dir / "client");
    ASSERT_TRUE(second.ok()) << second.message();
    EXPECT_EQ(*second, fileSHA256(dir / "client").value());
    EXPECT_NE(*second, *first);
    EXPECT_EQ(memo.reuses(), 0u);
  }
}

// A file changed moments ago could change again within the same clock tick
// without moving its ctime: its digest is never remembered.
TEST(FileDigestMemo, AFreshlyChangedFileIsNeverRemembered) {
  TempDir dir;
  writeFile(dir / "client", "bytes");
  FileDigestMemo memo;  // the real clock
  ASSERT_TRUE(digestOf(memo, dir / "client").ok());
  ASSERT_TRUE(digestOf(memo, dir / "client").ok());
  EXPECT_EQ(memo.reuses(), 0u);
}

}  // namespace
}  // namespace talvo::install
