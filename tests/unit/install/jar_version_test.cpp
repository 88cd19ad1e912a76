// The version a client archive states in its manifest.
#include "install/jar_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/release_signing.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::install {
namespace {

// One manifest text and the version expected from it; an empty version means none was found.
struct JarCase {
  const char* name;
  std::string manifest;
  std::string version;
};

// These rows fix the rules. The key must open its line and match case, and the value is trimmed of
// spaces and tabs. The first matching line wins, even inside a per-entry section. A continuation
// line is not joined, so "1.2." is returned, and an empty value gives nothing.
const std::vector<JarCase> kManifests = {
    JarCase{"CRLF", "Manifest-Version: 1.0\r\nImplementation-Version: 1.2.3.4\r\n\r\n", "1.2.3.4"},
    JarCase{"LF", "Manifest-Version: 1.0\nImplementation-Version: 1.2.3.4\n", "1.2.3.4"},
    JarCase{"NoFinalNewline", "Implementation-Version: 1.2.3.4", "1.2.3.4"},
    JarCase{"WhiteSpaceTrimmed", "Implementation-Version:\t  1.2.3.4  \r\n", "1.2.3.4"},
    JarCase{"FirstLineWins", "Implementation-Version: 1.0.0.1\nImplementation-Version: 1.0.0.2\n", "1.0.0.1"},
    JarCase{"PerEntrySectionsCount", "Manifest-Version: 1.0\n\nName: a/B.class\nImplementation-Version: 9.9.9.9\n",
            "9.9.9.9"},
    JarCase{"ContinuationNotJoined", "Implementation-Version: 1.2.\r\n 3.4\r\n", "1.2."},
    JarCase{"OnlyOneCarriageReturnDropped", "Implementation-Version: 1.2.3.4\r\r\n", "1.2.3.4"},
    JarCase{"NameIsCaseSensitive", "implementation-version: 1.2.3.4\n", ""},
    JarCase{"MustStartTheLine", " Implementation-Version: 1.2.3.4\n", ""},
    JarCase{"OtherKeysOnly", "Manifest-Version: 1.0\r\nSpecification-Version: 1.2.3.4\r\n", ""},
    JarCase{"EmptyValue", "Implementation-Version:\r\n", ""}};

// Every row rewrites the same path, so each read sees only that row's archive.
TEST(JarVersion, ReadsTheFirstImplementationVersionLine) {
  testing::TempHome home;
  std::filesystem::path jar = home.dir() / "client.jar";
  for (const JarCase& c : kManifests) {
    testing::writeFile(jar, testing::makeArchiveWithManifest(c.manifest));
    EXPECT_EQ(readJarImplementationVersion(jar), c.version) << c.name;
  }
}

// A missing path, a plain text file and a directory all give an empty version instead of an error.
TEST(JarVersionFile, AnythingButAReadableArchiveGivesNothing) {
  testing::TempHome home;
  EXPECT_EQ(readJarImplementationVersion(home.dir() / "missing.jar"), "");
  testing::writeFile(home.dir() / "text.jar", "Implementation-Version: 1.2.3.4\n");
  EXPECT_EQ(readJarImplementationVersion(home.dir() / "text.jar"), "");
  EXPECT_EQ(readJarImplementationVersion(home.dir()), "");
  // Only the exact entry name counts.
  testing::writeFile(home.dir() / "nomanifest.jar",
                     testing::makeArchive({{"meta-inf/manifest.mf", "Implementation-Version: 1.2.3.4\n"},
                                           {"META-INF/MANIFEST.MF/", ""},
                                           {"MANIFEST.MF", "Implementation-Version: 1.2.3.4\n"}}));
  // The lower-case name, a directory entry ending in a slash and a MANIFEST.MF at the archive's
  // root are all passed over, so nothing is found.
  EXPECT_EQ(readJarImplementationVersion(home.dir() / "nomanifest.jar"), "");
}

TEST(JarVersionFile, StandInClientArchivesCarryTheirVersion) {
  testing::TempHome home;
  testing::writeFile(home.dir() / "a.jar", testing::makeClientArchive("2.0.0.1", 4096));
  EXPECT_EQ(readJarImplementationVersion(home.dir() / "a.jar"), "2.0.0.1");
  // A client archive made with no version reads as empty.
  testing::writeFile(home.dir() / "b.jar", testing::makeClientArchive(std::nullopt));
  EXPECT_EQ(readJarImplementationVersion(home.dir() / "b.jar"), "");
}

}  // namespace
}  // namespace talvo::install
