// Copies of a verified bundle and synced staging writes: exclusive, with the
// right bits, and never left half-made.
#include "install/client_bundle_copy.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "tests/unit/install/client_test_support.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::readFile;
using testing::writeFile;

// umask can only be read by setting it, so this sets it to 0 and at once puts the old mask back.
// The test then compares modes that the umask trims, such as 0700 & ~mask.
mode_t currentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Files this process writes can't grow past `bytes` while it lives: the way
// to make a write fail part-way through. SIGXFSZ is ignored meanwhile, so the
// write fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  // Keeps the hard limit and lowers only the soft limit to `bytes`. SIGXFSZ is ignored before the
  // limit drops, so no write can kill the process in between.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the saved limit and the previous SIGXFSZ handler. Tests build this object inside a
  // lambda so the limit is lifted before their checks run.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  // The limits in force before the constructor, restored by the destructor.
  rlimit old_{};
  // The SIGXFSZ handler that signal() returned, put back on destruction.
  sighandler_t previous_;
};

using ClientBundleCopy = testing::ClientInstallTest;

// The source's files get unusual modes first (0600 and 0640), so the copy can only match them by
// taking each file's mode from its source. The copy's directory is expected at 0700 less the
// umask. The source is checked again afterwards to show it is still a verified bundle.
TEST_F(ClientBundleCopy, CopiesAVerifiedBundleWithItsBits) {
  fs::path source = bundle(dir / "source", "1.0.0.3");
  fs::permissions(source / "Talvo.jar.release.json", fs::perms(0600));
  fs::permissions(source / "Talvo.jar", fs::perms(0640));
  ASSERT_TRUE(copyTrustedClientBundle(source, dir / "copy", trust).ok());
  EXPECT_EQ(verifiedVersion(dir / "copy"), "1.0.0.3");
  EXPECT_EQ(modeOf(dir / "copy"), 0700u & ~currentUmask());
  EXPECT_EQ(modeOf(dir / "copy/Talvo.jar.release.json"), 0600u) << "the source's bits win";
  EXPECT_EQ(modeOf(dir / "copy/Talvo.jar"), 0640u);
  EXPECT_EQ(readFile(dir / "copy/Talvo.jar"), release("1.0.0.3").client);
  EXPECT_EQ(verifiedVersion(source), "1.0.0.3") << "the source stays";
}

// Flipping one byte in the middle of the client keeps its size, so verification fails on the
// digest. In the second half, an existing destination makes the copy's mkdir fail with EEXIST, and
// nothing is written into that directory.
TEST_F(ClientBundleCopy, RefusesAnUnverifiedSourceAndAnExistingDestination) {
  testing::ReleaseFiles tampered = release("1.0.0.3");
  tampered.client[tampered.client.size() / 2] ^= 0x01;
  testing::writeBundle(dir / "tampered", tampered);
  Status refused = copyTrustedClientBundle(dir / "tampered", dir / "copy", trust);
  EXPECT_EQ(refused.message(), "protected client SHA-256 differs from signed metadata");
  EXPECT_FALSE(fs::exists(dir / "copy")) << "nothing is made for a source that does not verify";

  fs::path source = bundle(dir / "source", "1.0.0.3");
  writeFile(dir / "taken/keep", "someone else's");
  Status exists = copyTrustedClientBundle(source, dir / "taken", trust);
  EXPECT_EQ(exists.message(), "mkdir " + (dir / "taken").string() + ": File exists");
  EXPECT_EQ(readFile(dir / "taken/keep"), "someone else's") << "an existing destination is left alone";
  EXPECT_FALSE(fs::exists(dir / "taken/Talvo.jar"));
}

// A 256 KiB client under a 64 KiB file size limit makes the copy fail part-way through Talvo.jar.
// The lambda ends the FileSizeLimit before the checks run, and the whole destination directory
// must be gone.
TEST_F(ClientBundleCopy, FailedCopyRemovesTheDestination) {
  testing::ReleaseFiles large = testing::signRelease(testing::makeClientArchive("1.0.0.4", 256 * 1024), "1.0.0.4", key);
  testing::writeBundle(dir / "source", large);
  Status copied = [&] {
    FileSizeLimit limit(64 * 1024);
    return copyTrustedClientBundle(dir / "source", dir / "copy", trust);
  }();
  ASSERT_FALSE(copied.ok());
  EXPECT_EQ(copied.message(), "write " + (dir / "copy/Talvo.jar").string() + ": File too large");
  EXPECT_FALSE(fs::exists(dir / "copy"));
}

// A requested mode of 0600 is expected exactly, while 0644 is expected less the umask. An empty
// string still makes a file of size zero.
TEST_F(ClientBundleCopy, SyncedFileIsCreatedExclusivelyWithItsBits) {
  fs::create_directories(dir / "w");
  ASSERT_TRUE(writeSyncedFile(dir / "w/a", "signature bytes", 0600).ok());
  EXPECT_EQ(readFile(dir / "w/a"), "signature bytes");
  EXPECT_EQ(modeOf(dir / "w/a"), 0600u);
  ASSERT_TRUE(writeSyncedFile(dir / "w/b", "", 0644).ok());
  EXPECT_EQ(modeOf(dir / "w/b"), 0644u & ~currentUmask());
  EXPECT_EQ(fs::file_size(dir / "w/b"), 0u);

  // The second write is exclusive: EEXIST is reported, and the first file's bytes and mode stay as
  // they were.
  Status again = writeSyncedFile(dir / "w/a", "other bytes", 0644);
  EXPECT_EQ(again.message(), "open " + (dir / "w/a").string() + ": File exists");
  EXPECT_EQ(readFile(dir / "w/a"), "signature bytes") << "an existing file is neither changed nor removed";
  EXPECT_EQ(modeOf(dir / "w/a"), 0600u);

  // A missing parent directory is not created; the open fails with ENOENT.
  Status noDirectory = writeSyncedFile(dir / "none/a", "x", 0644);
  EXPECT_EQ(noDirectory.message(), "open " + (dir / "none/a").string() + ": No such file or directory");
}

// 64 KiB of data under a 4096-byte limit fails with EFBIG, and the partly written file must not be
// left behind.
TEST_F(ClientBundleCopy, FailedSyncedWriteRemovesTheFile) {
  fs::create_directories(dir / "w");
  Status written = [&] {
    FileSizeLimit limit(4096);
    return writeSyncedFile(dir / "w/big", std::string(64 * 1024, 'x'), 0644);
  }();
  EXPECT_EQ(written.message(), "write " + (dir / "w/big").string() + ": File too large");
  EXPECT_FALSE(fs::exists(dir / "w/big"));
}

}  // namespace
}  // namespace talvo::install
