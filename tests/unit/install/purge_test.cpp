// The player's purges of the game cache and the client archive.
#include "install/purge.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/unit/install/install_test_support.h"

namespace talvo::install {

// Failures show the result as the page would see it.
void PrintTo(const PurgeResult& result, std::ostream* out) { *out << Json(result).dump(); }

namespace {

using testing::TempDir;
using testing::writeFile;

// The cache refusal message is compared as whole text, so any change to its wording in the purge
// code must be made here too.
constexpr char kCacheRunning[] =
    "game is running — close the client first (purge locks main_file_cache.dat on Windows)";
constexpr char kLaunching[] = "game launch is in progress — wait for Play to finish before purging";

// Builds a complete PurgeResult so that each EXPECT_EQ compares every field at once. Refused
// purges expect an empty Path, while purges that reached the disk expect the path they were given.
PurgeResult expected(bool ok, bool notFound, std::string path, int64_t bytes, int files, std::string error) {
  PurgeResult result;
  result.OK = ok;
  result.NotFound = notFound;
  result.Path = std::move(path);
  result.BytesFreed = bytes;
  result.FilesRemoved = files;
  result.Error = std::move(error);
  return result;
}

// The purge counts files and directories alike. It removes everything beneath the cache, then
// leaves an empty cache directory in place.
TEST(PurgeCache, CountsEveryEntryBelowTheCacheRemovesThemAndMakesTheDirectoryAgain) {
  TempDir dir;
  std::filesystem::path cache = dir / "game";
  writeFile(cache / "main_file_cache.dat", std::string(1040, 'd'));
  writeFile(cache / "main_file_cache.idx0", std::string(12, 'i'));
  writeFile(cache / "sub" / "deep" / "x", "12345");
  std::filesystem::create_directories(cache / "empty");
  // A link to a file outside the cache counts as itself (its own size) and
  // never takes its target with it.
  writeFile(dir / "outside", "keep me");
  // The link points outside the cache. It lets the test check that the walk counts the link itself
  // and does not follow it to its target.
  std::filesystem::create_symlink(dir / "outside", cache / "link");

  PurgeResult result = purgeCacheDir(cache, {});
  // A symbolic link's own size is the length of the target path it stores, not the size of the
  // target. The expected total is therefore 1040 + 12 + 5 = 1057 bytes plus this length, not plus
  // the 7 bytes of "keep me".
  int64_t linkSize = static_cast<int64_t>((dir / "outside").string().size());
  // Files: dat, idx0, x, link; directories: sub, sub/deep, empty.
  EXPECT_EQ(result, expected(true, false, cache.string(), 1040 + 12 + 5 + linkSize, 7, ""));
  // After the purge the cache path must still be a directory, and it must be empty.
  EXPECT_TRUE(std::filesystem::is_directory(cache));
  EXPECT_TRUE(std::filesystem::is_empty(cache));
  // The umask can only be read by setting it, so it is set to 0 and restored on the next line.
  // With the common mask 022, the expected mode works out to 0755.
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(testing::modeOf(cache), 0755 & ~mask);
  // Deleting the link must leave the file it pointed to untouched.
  EXPECT_EQ(testing::readFile(dir / "outside"), "keep me");
}

TEST(PurgeCache, MissingEmptyRefusedAndNonDirectoryTargets) {
  TempDir dir;
  std::filesystem::path cache = dir / "game";
  // A missing cache still counts as a successful purge. It reports NotFound with zero counts and
  // keeps the path it was given.
  EXPECT_EQ(purgeCacheDir(cache, {}), expected(true, true, cache.string(), 0, 0, ""));
  EXPECT_FALSE(std::filesystem::exists(cache)) << "a missing cache is not created";
  // An empty path is treated as a home directory that could not be resolved. The result is a
  // failure with no path.
  EXPECT_EQ(purgeCacheDir({}, {}), expected(false, false, "", 0, 0, "could not resolve user home directory"));

  writeFile(cache / "main_file_cache.dat", "data");
  // A running game or a launch in progress refuses the purge before the path is looked at, which
  // is why Path stays empty.
  EXPECT_EQ(purgeCacheDir(cache, {.gameRunning = true}), expected(false, false, "", 0, 0, kCacheRunning));
  EXPECT_EQ(purgeCacheDir(cache, {.launchInProgress = true}), expected(false, false, "", 0, 0, kLaunching));
  EXPECT_EQ(testing::readFile(cache / "main_file_cache.dat"), "data") << "a refused purge touches nothing";

  writeFile(dir / "plain", "not a directory");
  // A regular file at the cache path fails with the path filled in, and nothing is counted.
  EXPECT_EQ(purgeCacheDir(dir / "plain", {}),
            expected(false, false, (dir / "plain").string(), 0, 0, "cache path is not a directory"));
  // This link points at a real cache directory, yet it is refused as "not a directory". The check
  // therefore looks at the path itself and does not follow a link.
  std::filesystem::create_symlink(cache, dir / "linked");
  EXPECT_EQ(purgeCacheDir(dir / "linked", {}),
            expected(false, false, (dir / "linked").string(), 0, 0, "cache path is not a directory"));
  EXPECT_EQ(testing::readFile(cache / "main_file_cache.dat"), "data") << "nothing is deleted through a link";
}

// A directory the walk can't open. Root opens every directory, so as root
// the purge runs in a child that has dropped to an unprivileged user.
TEST(PurgeCache, AWalkThatFailsDeletesNothingAndReportsNoCounts) {
  // This body is shared by the direct run and the forked child. Each of them makes its own
  // temporary tree.
  auto run = [] {
    TempDir dir;
    std::filesystem::path cache = dir / "game";
    writeFile(cache / "a", "aaaa");
    writeFile(cache / "locked" / "b", "bb");
    // With no permissions, a process that is not root cannot open "locked", so the walk fails
    // partway through.
    std::filesystem::permissions(cache / "locked", std::filesystem::perms::none);
    PurgeResult result = purgeCacheDir(cache, {});
    // Permissions are restored before the checks run, so the temporary directory can still be
    // removed even when a check fails.
    std::filesystem::permissions(cache / "locked", std::filesystem::perms::owner_all);
    // A failed walk reports no counts, and its error has the form "open <path>: <system message>".
    // The file "a", found before the failure, must still exist afterwards.
    EXPECT_EQ(result, expected(false, false, cache.string(), 0, 0,
                               "open " + (cache / "locked").string() + ": Permission denied"));
    EXPECT_EQ(testing::readFile(cache / "a"), "aaaa");
  };
  // Without root, the directory already cannot be opened, so the test runs in place.
  if (::geteuid() != 0) return run();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group must be changed before the user, because a process that has given up root can no
    // longer change its group. Exit code 2 marks a failed drop.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    // The child ends with _exit so that the parent's exit handlers and test teardown do not run
    // twice. Its status, 1 for a failed check and 0 otherwise, is what the parent reads.
    run();
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  // The parent waits for this exact child and requires that it exited normally rather than being
  // killed by a signal.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged purge failed its checks (2: could not drop privileges)";
}

TEST(PurgeJar, DeletesOnlyTheArchiveAndASecondPurgeFindsNothing) {
  TempDir dir;
  std::filesystem::path jar = dir / "Talvo.jar";
  writeFile(jar, std::string(4096, 'j'));
  writeFile(dir / "Talvo.jar.ed25519", "signature");
  // A jar purge removes one file and reports its 4096 bytes.
  EXPECT_EQ(purgeJarAt(jar, "Talvo.jar", {}), expected(true, false, jar.string(), 4096, 1, ""));
  EXPECT_FALSE(std::filesystem::exists(jar));
  // The purge removes only the named archive. The signature file next to it must remain.
  EXPECT_TRUE(std::filesystem::exists(dir / "Talvo.jar.ed25519")) << "the signature stays for the repair";
  // Once the archive is gone, a repeat purge succeeds with NotFound and zero counts. Purging twice
  // is therefore harmless.
  EXPECT_EQ(purgeJarAt(jar, "Talvo.jar", {}), expected(true, true, jar.string(), 0, 0, ""));
}

TEST(PurgeJar, RefusedWhileTheGameRunsOrAPlayPrepares) {
  TempDir dir;
  std::filesystem::path jar = dir / "Talvo.jar";
  writeFile(jar, "jar");
  EXPECT_EQ(purgeJarAt(jar, "Talvo.jar", {.gameRunning = true}),
            expected(false, false, "", 0, 0, "game is running — close the client first (JVM holds Talvo.jar open)"));
  EXPECT_EQ(purgeJarAt(jar, "Talvo.jar", {.launchInProgress = true}), expected(false, false, "", 0, 0, kLaunching));
  EXPECT_EQ(testing::readFile(jar), "jar");
}

TEST(PurgeJar, ADeleteThatFailsCarriesItsCause) {
  TempDir dir;
  // A directory with content at the archive path makes the removal fail. This is how the test
  // produces a delete error.
  std::filesystem::create_directories(dir / "Talvo.jar" / "inside");
  PurgeResult result = purgeJarAt(dir / "Talvo.jar", "Talvo.jar", {});
  EXPECT_FALSE(result.OK);
  // Path is filled in even though OK is false, because the failure happened after the path was
  // known.
  EXPECT_EQ(result.Path, (dir / "Talvo.jar").string());
  // A failed delete carries an error of the form "remove <path>: <system message>".
  EXPECT_EQ(result.Error, "remove " + (dir / "Talvo.jar").string() + ": Is a directory");
}

TEST(PurgeResultJson, LeavesOutNotFoundWhenFalseAndErrorWhenEmpty) {
  // The JSON form always contains ok, path, bytesFreed and filesRemoved. It adds notFound only
  // when true and error only when not empty.
  EXPECT_EQ(Json(expected(true, false, "/h/Talvo/game", 10, 2, "")),
            (Json{{"ok", true}, {"path", "/h/Talvo/game"}, {"bytesFreed", 10}, {"filesRemoved", 2}}));
  EXPECT_EQ(
      Json(expected(true, true, "/h/Talvo/Talvo.jar", 0, 0, "")),
      (Json{{"ok", true}, {"notFound", true}, {"path", "/h/Talvo/Talvo.jar"}, {"bytesFreed", 0}, {"filesRemoved", 0}}));
  // The path member is kept even when empty, as it is for refused purges.
  EXPECT_EQ(Json(expected(false, false, "", 0, 0, kLaunching)),
            (Json{{"ok", false}, {"path", ""}, {"bytesFreed", 0}, {"filesRemoved", 0}, {"error", kLaunching}}));
}

}  // namespace
}  // namespace talvo::install
