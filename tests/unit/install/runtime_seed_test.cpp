// Copying a runtime tree and seeding the private runtime from the package
// payload, with the previous runtime kept until the swap is done.
#include "install/runtime_seed.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "install/tree_copy.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::install {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// A runtime home that passes jreLooksValid, with a link and an odd mode.
void makeRuntime(const std::filesystem::path& home, const std::string& marker) {
  // The marker goes into the launcher script, so reading the script later tells which copy of the
  // runtime ended up in place.
  writeFile(home / "bin/java", "#!/bin/sh\necho " + marker + "\n", 0755);
  writeFile(home / "lib/jvm.cfg", "-server KNOWN\n", 0644);
  // Mode 0600 differs from the other files' modes, so a copy that drops or normalises permission
  // bits fails the mode check.
  writeFile(home / "lib/private.key", marker, 0600);
  // The link is relative. A copy that followed it, or made it absolute, would fail the
  // read_symlink comparison below.
  std::filesystem::create_symlink("../lib/jvm.cfg", home / "bin/cfg-link");
}

TEST(CopyTree, KeepsBitsAndLinksAndRefusesWhatItCannotCopy) {
  TempDir dir;
  makeRuntime(dir / "src", "one");
  // dst does not exist beforehand; copyTree creates it.
  ASSERT_TRUE(copyTree(dir / "src", dir / "dst").ok());
  EXPECT_EQ(readFile(dir / "dst/bin/java"), readFile(dir / "src/bin/java"));
  EXPECT_EQ(testing::modeOf(dir / "dst/bin/java"), 0755u);
  EXPECT_EQ(testing::modeOf(dir / "dst/lib/private.key"), 0600u);
  ASSERT_TRUE(std::filesystem::is_symlink(dir / "dst/bin/cfg-link")) << "a link stays a link, never followed";
  EXPECT_EQ(std::filesystem::read_symlink(dir / "dst/bin/cfg-link"), "../lib/jvm.cfg");

  // dst now exists, so the copy fails when it creates the first directory, and the message starts
  // with "mkdir ".
  Status again = copyTree(dir / "src", dir / "dst");
  ASSERT_FALSE(again.ok()) << "the destination must not exist yet";
  EXPECT_TRUE(again.message().starts_with("mkdir ")) << again.message();

  // A regular file as the source is refused, and the message carries its path.
  Status notDir = copyTree(dir / "src/bin/java", dir / "other");
  ASSERT_FALSE(notDir.ok());
  EXPECT_EQ(notDir.message(), "source is not a directory: " + (dir / "src/bin/java").string());

  // A named pipe is neither a file, a directory nor a link, so the copy must stop and name the
  // pipe. A fresh dst2 is used so that the failure comes from the entry and not from mkdir.
  ASSERT_EQ(::mkfifo((dir / "src/lib/pipe").c_str(), 0644), 0);
  Status pipe = copyTree(dir / "src", dir / "dst2");
  ASSERT_FALSE(pipe.ok());
  EXPECT_EQ(pipe.message(), "unsupported bundled runtime entry: " + (dir / "src/lib/pipe").string());
}

TEST(CopyRegularFile, CreatesExclusivelyWithTheSourceBits) {
  TempDir dir;
  writeFile(dir / "a", "data", 0750);
  // The 0644 argument does not decide the result. The expected mode 0750 is taken from the source
  // file.
  ASSERT_TRUE(copyRegularFile(dir / "a", dir / "b", 0644).ok());
  EXPECT_EQ(readFile(dir / "b"), "data");
  EXPECT_EQ(testing::modeOf(dir / "b"), 0750u);
  writeFile(dir / "c", "old");
  // The destination is created exclusively, so an existing file makes the call fail.
  EXPECT_FALSE(copyRegularFile(dir / "a", dir / "c", 0644).ok());
  EXPECT_EQ(readFile(dir / "c"), "old") << "an existing destination is never overwritten";
  // A missing source fails, and no empty destination file is left behind.
  EXPECT_FALSE(copyRegularFile(dir / "absent", dir / "d", 0644).ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "d"));
}

// An empty payload root means there is no bundled runtime. The result is ok with false, and the
// install root is not even created.
TEST(SeedBundledJRE, NoPayloadIsNotAnError) {
  TempDir dir;
  Result<bool> seeded = seedBundledJREFrom("", dir / "Talvo");
  ASSERT_TRUE(seeded.ok());
  EXPECT_FALSE(*seeded);
  EXPECT_FALSE(std::filesystem::exists(dir / "Talvo"));
}

TEST(SeedBundledJRE, IncompletePayloadFailsAndTouchesNothing) {
  TempDir dir;
  writeFile(dir / "payload/jre/bin/java", "", 0755);  // no lib/jvm.cfg
  // A complete runtime is already installed, so any change to it would show in the read below.
  makeRuntime(dir / "Talvo/jre", "installed");
  // The payload is checked for completeness before anything is staged or parked, so the installed
  // home keeps its content.
  Result<bool> seeded = seedBundledJREFrom(dir / "payload", dir / "Talvo");
  ASSERT_FALSE(seeded.ok());
  EXPECT_EQ(seeded.message(), "bundled Java runtime is incomplete");
  EXPECT_EQ(readFile(dir / "Talvo/jre/bin/java"), "#!/bin/sh\necho installed\n");
}

TEST(SeedBundledJRE, ReplacesTheHomeAndLeavesNoStagingBehind) {
  TempDir dir;
  testing::ScopedHome home(dir.path());  // the success is logged in the install root
  makeRuntime(dir / "payload/jre", "payload");
  // The home being replaced is itself incomplete, since it has no lib/jvm.cfg. Seeding must still
  // succeed over it.
  writeFile(dir / "Talvo/jre/bin/java", "broken", 0755);
  // A staging directory left over from an earlier run must be cleared, not block the copy.
  writeFile(dir / "Talvo/jre.bundle-staged/junk", "from an earlier crash");

  Result<bool> seeded = seedBundledJREFrom(dir / "payload", dir / "Talvo");
  ASSERT_TRUE(seeded.ok()) << seeded.message();
  // true reports that a runtime was actually seeded.
  EXPECT_TRUE(*seeded);
  EXPECT_EQ(readFile(dir / "Talvo/jre/bin/java"), "#!/bin/sh\necho payload\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "Talvo/jre/bin/cfg-link"));
  // After success neither the staging copy nor the parked previous home (the rollback directory)
  // may remain.
  EXPECT_FALSE(std::filesystem::exists(dir / "Talvo/jre.bundle-staged"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Talvo/jre.bundle-rollback"));
  EXPECT_NE(readFile(dir / "Talvo/launcher.log").find("seeded signed-package Java runtime"), std::string::npos);
}

TEST(SeedBundledJRE, FailedSwapPutsThePreviousRuntimeBack) {
  TempDir dir;
  makeRuntime(dir / "payload/jre", "payload");
  makeRuntime(dir / "Talvo/jre", "previous");
  // Parking the old home works; installing the staged copy fails.
  RenameEntry failingInstall = [](const std::filesystem::path& from, const std::filesystem::path& to) -> Status {
    if (from.filename() == "jre.bundle-staged") return Error("disk on fire");
    return renameEntry(from, to);
  };
  Result<bool> seeded = seedBundledJREFrom(dir / "payload", dir / "Talvo", failingInstall);
  ASSERT_FALSE(seeded.ok());
  // The error carries the name of the failed step as a prefix.
  EXPECT_EQ(seeded.message(), "install bundled Java runtime: disk on fire");
  // The parked home was renamed back into place, so the previous runtime's marker is read again.
  EXPECT_EQ(readFile(dir / "Talvo/jre/bin/java"), "#!/bin/sh\necho previous\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "Talvo/jre.bundle-rollback"));
  EXPECT_FALSE(std::filesystem::exists(dir / "Talvo/jre.bundle-staged"));
}

TEST(SeedBundledJRE, FailedParkingLeavesTheHomeAlone) {
  TempDir dir;
  makeRuntime(dir / "payload/jre", "payload");
  makeRuntime(dir / "Talvo/jre", "previous");
  // Every rename fails, so the first one, which parks the old home, is the one that fails.
  RenameEntry failingPark = [](const std::filesystem::path&, const std::filesystem::path&) -> Status {
    return Error("busy");
  };
  Result<bool> seeded = seedBundledJREFrom(dir / "payload", dir / "Talvo", failingPark);
  ASSERT_FALSE(seeded.ok());
  // A failed park stops seeding with that step's prefix. The home keeps its content and no staging
  // directory is left.
  EXPECT_EQ(seeded.message(), "prepare Java runtime rollback: busy");
  EXPECT_EQ(readFile(dir / "Talvo/jre/bin/java"), "#!/bin/sh\necho previous\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "Talvo/jre.bundle-staged"));
}

}  // namespace
}  // namespace talvo::install
