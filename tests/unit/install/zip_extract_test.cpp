// Extracting archives: what lands where, with which bits, and every entry
// that tries to reach outside the destination.
#include <gtest/gtest.h>

#include "install/unzip.h"
#include "install/zip_entry_target.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::install {
namespace {

using testing::Emission;
using testing::readFile;
using testing::TempDir;
using testing::writeZip;
using testing::ZipEntry;

TEST(ZipEntryTarget, Table) {
  // dest is never created, because zipEntryTarget only computes paths.
  const std::filesystem::path dest = "/inst/root";
  struct Case {
    std::string name;
    std::string target;  // empty: refused
  };
  // Targets are the result of lexical cleaning: dot segments, doubled slashes and a trailing slash
  // are removed, and only the cleaned path is tested against dest.
  const std::vector<Case> cases = {
      {"x", "/inst/root/x"},
      {"a/b/c.txt", "/inst/root/a/b/c.txt"},
      {"a/../x", "/inst/root/x"},
      {"./a/./b", "/inst/root/a/b"},
      {"dir/", "/inst/root/dir"},
      {"a//b", "/inst/root/a/b"},
      {"..x", "/inst/root/..x"},  // a name that merely starts with dots stays inside
      {"../x", ""},
      {"..", ""},
      {"../", ""},
      {"a/../../x", ""},
      {"a/../../root/x", "/inst/root/x"},  // the cleaned path is what counts: back inside
      {"/abs", ""},
      {"/inst/root/x", ""},
  };
  for (const Case& c : cases) {
    Result<std::filesystem::path> target = zipEntryTarget(dest, c.name);
    if (c.target.empty()) {
      ASSERT_FALSE(target.ok()) << c.name << " -> " << target->string();
      // Every refused name gives the same message with the raw entry name, before any cleaning.
      EXPECT_EQ(target.message(), "zip entry escapes destination: " + c.name);
    } else {
      ASSERT_TRUE(target.ok()) << c.name << ": " << target.message();
      // Comparing as strings means the cleaned form must match exactly, with no trailing
      // separator, e.g. "dir/" must give /inst/root/dir.
      EXPECT_EQ(target->string(), c.target) << c.name;
    }
  }
}

TEST(UnzipTo, WritesFilesWithTheirBitsMakesMissingParentsAndReportsEachFile) {
  TempDir dir;
  // Modes carry the file type in their high bits, as Unix zip attributes do: 040755 is a directory
  // and 0100755 a regular executable file.
  writeZip(dir / "a.zip", {
                              {"top/", "", 040755},
                              {"top/bin/java", "#!/bin/sh\necho java\n", 0100755},
                              {"top/lib/jvm.cfg", "-server KNOWN\n", 0100640},
                              // No directory entries for these parents at all.
                              {"top/lib/server/deep/libjvm.so", std::string(100000, 'j'), 0100644},
                              {"top/a/../moved.txt", "up one", 0100644},
                          });
  std::vector<Emission> seen;
  // The callback receives a title, a detail text and a percentage for each report, collected here
  // in order.
  Status done = unzipTo(dir / "a.zip", dir / "out", [&](const std::string& t, const std::string& d, int p) {
    seen.push_back({t, d, p});
  });
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(readFile(dir / "out/top/bin/java"), "#!/bin/sh\necho java\n");
  // The umask can only be read by setting it, so it is set to 0 and restored at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // The stored 0755 is reduced by the process umask; with umask 022 the file stays 0755.
  EXPECT_EQ(testing::modeOf(dir / "out/top/bin/java"), 0755 & ~mask);
  // Only the owner bits are compared, which keeps the check independent of how the umask treats
  // the group bit of 0640.
  EXPECT_EQ(testing::modeOf(dir / "out/top/lib/jvm.cfg") & 0700, 0600);
  // 100000 bytes under two parent directories that have no entries of their own, so extraction
  // must create missing parents.
  EXPECT_EQ(readFile(dir / "out/top/lib/server/deep/libjvm.so"), std::string(100000, 'j'));
  // The a/.. segment is cleaned away, so the file lands directly under top.
  EXPECT_EQ(readFile(dir / "out/top/moved.txt"), "up one");

  // One emission per file (not per directory), numbered among all five entries.
  ASSERT_EQ(seen.size(), 4u);
  // The first report belongs to the second entry, because the first entry is a directory: 2 of 5
  // entries, and 2 * 100 / 5 = 40 percent.
  EXPECT_EQ(seen[0].title, "Extracting");
  EXPECT_EQ(seen[0].detail, "2 / 5 files");
  EXPECT_EQ(seen[0].pct, 40);
  // The last file is the fifth entry, so the last report reaches 5 of 5 and 100 percent.
  EXPECT_EQ(seen[3].detail, "5 / 5 files");
  EXPECT_EQ(seen[3].pct, 100);
}

TEST(UnzipTo, RefusesEveryEntryThatCouldReachOutsideAndWritesNothingOfIt) {
  struct Case {
    std::vector<ZipEntry> entries;
    std::string error;
  };
  // Each case builds a fresh archive. The fourth case puts a good entry before the bad one, so a
  // partial extraction is possible. The last two use a 0120xxx mode, which marks a symbolic link
  // whose target is the entry's content.
  const std::vector<Case> cases = {
      {{{"../x", "evil"}}, "zip entry escapes destination: ../x"},
      {{{"a/../../x", "evil"}}, "zip entry escapes destination: a/../../x"},
      {{{"/abs", "evil"}}, "zip entry escapes destination: /abs"},
      {{{"ok.txt", "fine"}, {"../../x", "evil"}}, "zip entry escapes destination: ../../x"},
      {{{"link", "../../../etc/passwd", 0120777}}, "zip entry is a symbolic link: link"},
      {{{"dir/link", "/tmp", 0120755}}, "zip entry is a symbolic link: dir/link"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeZip(dir / "evil.zip", c.entries);
    // nest/out lies two levels below dir, so escapes of one and two levels would land at nest/x
    // and x, which the checks below look for. A null callback means no progress is reported.
    Status done = unzipTo(dir / "evil.zip", dir / "nest/out", nullptr);
    ASSERT_FALSE(done.ok()) << c.error;
    EXPECT_EQ(done.message(), c.error);
    EXPECT_FALSE(std::filesystem::exists(dir / "x")) << c.error;
    EXPECT_FALSE(std::filesystem::exists(dir / "nest/x")) << c.error;
    // Links must not be created at all, not even inside the destination.
    EXPECT_FALSE(std::filesystem::exists(dir / "nest/out/link")) << c.error;
    EXPECT_FALSE(std::filesystem::exists(dir / "nest/out/dir/link")) << c.error;
  }
}

TEST(UnzipTo, CrcMismatchFailsTheEntry) {
  TempDir dir;
  const std::string data = "CRCDATA-" + std::string(1000, 'z');
  writeZip(dir / "a.zip", {{"f.bin", data, 0100644, true}});
  std::string bytes = readFile(dir / "a.zip");
  // Finds where the entry's data starts in the archive bytes, using the marker at its front.
  size_t at = bytes.find("CRCDATA-");
  ASSERT_NE(at, std::string::npos);
  // One byte inside the data is changed and the length stays the same, so sizes still agree and
  // only the CRC can reveal the change.
  bytes[at + 500] = 'Q';  // same length, different content: only the CRC can tell
  testing::writeFile(dir / "a.zip", bytes);

  Status done = unzipTo(dir / "a.zip", dir / "out", nullptr);
  ASSERT_FALSE(done.ok());
  // The error names the failing entry and mentions the CRC.
  EXPECT_TRUE(done.message().starts_with("extract f.bin: ")) << done.message();
  EXPECT_NE(done.message().find("CRC"), std::string::npos) << done.message();
}

TEST(UnzipTo, AnythingButAnArchiveIsAnOpenError) {
  TempDir dir;
  testing::writeFile(dir / "not.zip", "this is not an archive");
  Status done = unzipTo(dir / "not.zip", dir / "out", nullptr);
  ASSERT_FALSE(done.ok());
  // Content that is not an archive fails at opening, and the archive's path is in the message.
  EXPECT_TRUE(done.message().starts_with("open " + (dir / "not.zip").string() + ": ")) << done.message();
  // A missing archive fails as well; its message is not pinned.
  EXPECT_FALSE(unzipTo(dir / "absent.zip", dir / "out", nullptr).ok());
}

TEST(UnzipTo, NeverWritesThroughALinkAlreadyAtTheTarget) {
  TempDir dir;
  testing::writeFile(dir / "outside.txt", "keep me");
  std::filesystem::create_directories(dir / "out");
  // A link already sits at the target f.txt and points at a file outside the destination.
  std::filesystem::create_symlink(dir / "outside.txt", dir / "out/f.txt");
  writeZip(dir / "a.zip", {{"f.txt", "overwritten"}});
  // Extraction must fail rather than write through the link, and the outside file keeps its
  // content.
  EXPECT_FALSE(unzipTo(dir / "a.zip", dir / "out", nullptr).ok());
  EXPECT_EQ(readFile(dir / "outside.txt"), "keep me");
}

}  // namespace
}  // namespace talvo::install
