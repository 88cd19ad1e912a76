// The version a client archive states in its manifest.
#include "install/jar_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/release_signing.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::install {
namespace {

struct Case {
  const char* name;
  std::string manifest;
  std::string version;
};

const std::vector<Case> kManifests = {
    Case{"CRLF", "Manifest-Version: 1.0\r\nImplementation-Version: 1.2.3.4\r\n\r\n", "1.2.3.4"},
    Case{"LF", "Manifest-Version: 1.0\nImplementation-Version: 1.2.3.4\n", "1.2.3.4"},
    Case{"NoFinalNewline", "Implementation-Version: 1.2.3.4", "1.2.3.4"},
    Case{"WhiteSpaceTrimmed", "Implementation-Version:\t  1.2.3.4  \r\n", "1.2.3.4"},
    Case{"FirstLineWins", "Implementation-Version: 1.0.0.1\nImplementation-Version: 1.0.0.2\n", "1.0.0.1"},
    Case{"PerEntrySectionsCount", "Manifest-Version: 1.0\n\nName: a/B.class\nImplementation-Version: 9.9.9.9\n",
         "9.9.9.9"},
    Case{"ContinuationNotJoined", "Implementation-Version: 1.2.\r\n 3.4\r\n", "1.2."},
    Case{"OnlyOneCarriageReturnDropped", "Implementation-Version: 1.2.3.4\r\r\n", "1.2.3.4"},
    Case{"NameIsCaseSensitive", "implementation-version: 1.2.3.4\n", ""},
    Case{"MustStartTheLine", " Implementation-Version: 1.2.3.4\n", ""},
    Case{"OtherKeysOnly", "Manifest-Version: 1.0\r\nSpecification-Version: 1.2.3.4\r\n", ""},
    Case{"EmptyValue", "Implementation-Version:\r\n", ""}};

TEST(JarVersion, ReadsTheFirstImplementationVersionLine) {
  testing::TempHome home;
  std::filesystem::path jar = home.dir() / "client.jar";
  for (const Case& c : kManifests) {
    testing::writeFile(jar, testing::makeArchiveWithManifest(c.manifest));
    EXPECT_EQ(readJarImplementationVersion(jar), c.version) << c.name;
  }
}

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
  EXPECT_EQ(readJarImplementationVersion(home.dir() / "nomanifest.jar"), "");
}

TEST(JarVersionFile, StandInClientArchivesCarryTheirVersion) {
  testing::TempHome home;
  testing::writeFile(home.dir() / "a.jar", testing::makeClientArchive("2.0.0.1", 4096));
  EXPECT_EQ(readJarImplementationVersion(home.dir() / "a.jar"), "2.0.0.1");
  testing::writeFile(home.dir() / "b.jar", testing::makeClientArchive(std::nullopt));
  EXPECT_EQ(readJarImplementationVersion(home.dir() / "b.jar"), "");
}

}  // namespace
}  // namespace talvo::install
