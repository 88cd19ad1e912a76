// The digest memo: a second check of the same unchanged file reads nothing,
// and any change to the file, even one that keeps its size and mtime, is
// read and caught: after a hash, after a digest taken while writing, and
// after the memo's own rename.
#include "install/file_digest_memo.h"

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
  return [] {
    timespec now = FileDigestMemo::coarseNow();
    now.tv_sec += 60;
    return now;
  };
}

// Changes one byte in the middle without changing the size, then puts the
// mtime back as it was: only ctime shows the change.
void flipByteKeepingMtime(const std::filesystem::path& path) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  char byte = 0;
  ASSERT_EQ(::pread(fd.get(), &byte, 1, before.st_size / 2), 1);
  byte = static_cast<char>(byte ^ 0x01);
  ASSERT_EQ(::pwrite(fd.get(), &byte, 1, before.st_size / 2), 1);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::futimens(fd.get(), times), 0);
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
    for (bool realClock : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (realClock ? ", real clock" : ", clock far ahead"));
      TempDir dir;
      writeFile(dir / "client", std::string(3 << 20, 'a'));
      FileDigestMemo memo(realClock ? FileDigestMemo::Clock(FileDigestMemo::coarseNow) : later());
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
}

// A file changed within the clock tick that is still running could change
// again without moving its ctime: while the clock stands in that tick, its
// digest is never remembered, however often it is read.
TEST(FileDigestMemo, AFileChangedWithinTheRunningTickIsNeverRemembered) {
  TempDir dir;
  writeFile(dir / "client", "bytes");
  const timespec changed = openFile(dir / "client").info.st_ctim;
  FileDigestMemo memo([changed] { return changed; });
  ASSERT_TRUE(digestOf(memo, dir / "client").ok());
  ASSERT_TRUE(digestOf(memo, dir / "client").ok());
  EXPECT_EQ(memo.reuses(), 0u);
  UniqueFd fd(::open((dir / "client").c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_FALSE(memo.remember(fd.get(), fileSHA256(dir / "client").value()));
  EXPECT_FALSE(memo.known(dir / "client"));
}

// With the real clock a file written a moment ago is remembered once the
// clock has moved on (a wait of about one tick), and a change after that is
// still caught.
TEST(FileDigestMemo, AFreshFileIsRememberedOnceTheClockHasMovedOn) {
  TempDir dir;
  writeFile(dir / "client", std::string(1 << 20, 'a'));
  FileDigestMemo memo;
  ASSERT_TRUE(digestOf(memo, dir / "client").ok());
  ASSERT_TRUE(digestOf(memo, dir / "client").ok());
  EXPECT_EQ(memo.reuses(), 1u);
  flipByteKeepingMtime(dir / "client");
  auto changed = digestOf(memo, dir / "client");
  ASSERT_TRUE(changed.ok()) << changed.message();
  EXPECT_EQ(*changed, fileSHA256(dir / "client").value());
  EXPECT_EQ(memo.reuses(), 1u);
}

TEST(FileDigestMemo, LaterChangesAreVisibleOnlyAfterTheStampsTick) {
  struct Case {
    timespec changed;
    timespec now;
    bool visible;
  };
  const Case cases[] = {
      {{100, 123456789}, {100, 123456789}, false},  // the same tick
      {{100, 123456789}, {100, 123456790}, true},   // nanosecond stamps: the next reading
      {{100, 123456789}, {99, 999999999}, false},   // a clock behind the stamp
      {{100, 120000000}, {100, 129999999}, false},  // a stamp cut to 10 ms
      {{100, 120000000}, {100, 130000000}, true},
      {{100, 0}, {102, 999999999}, false},  // whole seconds (two on some file systems)
      {{100, 0}, {103, 0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(laterChangesAreVisible(c.changed, c.now), c.visible)
        << c.changed.tv_sec << "." << c.changed.tv_nsec << " at " << c.now.tv_sec << "." << c.now.tv_nsec;
  }
}

// A download's digest, taken as its bytes were written, is remembered for
// the file it was written to: the next check reads nothing, and a change
// after it is caught.
TEST(FileDigestMemo, ADigestTakenWhileWritingIsReusedUntilTheFileChanges) {
  TempDir dir;
  std::string bytes(2 << 20, 'w');
  UniqueFd fd(::open((dir / "client").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  ASSERT_TRUE(writeAll(fd.get(), bytes).ok());
  std::string streamed = fileSHA256(dir / "client").value();
  FileDigestMemo memo;
  ASSERT_TRUE(memo.remember(fd.get(), streamed));
  EXPECT_EQ(memo.known(dir / "client"), streamed);
  auto again = digestOf(memo, dir / "client");
  ASSERT_TRUE(again.ok()) << again.message();
  EXPECT_EQ(*again, streamed);
  EXPECT_EQ(memo.reuses(), 1u);

  flipByteKeepingMtime(dir / "client");
  EXPECT_FALSE(memo.known(dir / "client"));
  EXPECT_NE(digestOf(memo, dir / "client").value(), streamed);
  EXPECT_EQ(memo.reuses(), 1u);
}

// The memo's own rename keeps the digest known at the new name; a plain
// rename (or a copy) does not, and a change after the rename is caught.
TEST(FileDigestMemo, ItsOwnRenameCarriesTheDigestAndNothingElseDoes) {
  TempDir dir;
  writeFile(dir / "staged", std::string(1 << 20, 's'));
  FileDigestMemo memo;
  std::string sha256 = digestOf(memo, dir / "staged").value();
  ASSERT_EQ(memo.known(dir / "staged"), sha256);

  ASSERT_TRUE(memo.rename(dir / "staged", dir / "placed").ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "staged"));
  EXPECT_EQ(memo.known(dir / "placed"), sha256);

  std::filesystem::rename(dir / "placed", dir / "elsewhere");  // moves ctime behind the memo's back
  EXPECT_FALSE(memo.known(dir / "elsewhere"));

  writeFile(dir / "other", std::string(1 << 20, 'o'));
  std::string other = digestOf(memo, dir / "other").value();
  ASSERT_TRUE(memo.rename(dir / "other", dir / "moved").ok());
  ASSERT_EQ(memo.known(dir / "moved"), other);
  flipByteKeepingMtime(dir / "moved");
  EXPECT_FALSE(memo.known(dir / "moved"));

  Status missing = memo.rename(dir / "absent", dir / "x");
  EXPECT_FALSE(missing.ok());
}

TEST(FileDigestMemo, ForgetMakesTheNextCheckRead) {
  TempDir dir;
  writeFile(dir / "client", std::string(1 << 20, 'f'));
  FileDigestMemo memo;
  ASSERT_TRUE(digestOf(memo, dir / "client").ok());
  memo.forget();
  EXPECT_FALSE(memo.known(dir / "client"));
  ASSERT_TRUE(digestOf(memo, dir / "client").ok());
  EXPECT_EQ(memo.reuses(), 0u);
}

}  // namespace
}  // namespace talvo::install
