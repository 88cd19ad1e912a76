// Release versions are unbounded decimal parts compared numerically; the
// version text beside the installed client is a hint, read with a fallback
// to the client's own statement.
#include "install/client_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/client_install.h"
#include "tests/support/release_signing.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::install {
namespace {

using testing::TempDir;
using testing::writeFile;

// Parts come back as digit strings with leading zeros stripped, so "000.010" gives {"0", "10"},
// and a part of any length survives. Rejected are a version whose parts are all zero, an empty
// part, a sign, surrounding white space, a prefix, a comma and a non-ASCII digit.
TEST(ClientReleaseVersion, ParsesUnboundedDecimalParts) {
  struct Case {
    std::string text;
    std::optional<std::vector<std::string>> parts;
  };
  // Thirty-nine digits, more than an unsigned 64-bit integer can hold.
  const std::string huge = "123456789012345678901234567890123456789";
  for (const Case& c : std::vector<Case>{
           {"1.0.0.9", std::vector<std::string>{"1", "0", "0", "9"}},
           {"1.02.0.0", std::vector<std::string>{"1", "2", "0", "0"}},
           {"7", std::vector<std::string>{"7"}},
           {"0.0.1", std::vector<std::string>{"0", "0", "1"}},
           {"000.010", std::vector<std::string>{"0", "10"}},
           {huge + ".0", std::vector<std::string>{huge, "0"}},
           {"", std::nullopt},
           {"0", std::nullopt},
           {"0.0", std::nullopt},
           {"00.000.0.0", std::nullopt},
           {"+1.0.0.0", std::nullopt},
           {"-1.0.0.0", std::nullopt},
           {"1..0", std::nullopt},
           {".1", std::nullopt},
           {"1.", std::nullopt},
           {"1.0 ", std::nullopt},
           {" 1.0", std::nullopt},
           {"1.0a", std::nullopt},
           {"1,0", std::nullopt},
           {"v1.0", std::nullopt},
           {"١.0", std::nullopt},  // an Arabic-Indic digit is no ASCII digit
       }) {
    EXPECT_EQ(parseClientReleaseVersion(c.text), c.parts) << '"' << c.text << '"';
  }
}

// When either side fails to parse, valid is false and order stays 0; otherwise order is -1, 0 or
// 1.
TEST(ClientReleaseVersion, ComparesNumericallyPartByPart) {
  struct Case {
    std::string a;
    std::string b;
    int order;
    bool valid;
  };
  const std::string longer = "99999999999999999999999999999999999999";  // past any integer type
  // "1." + longer has a second part one digit shorter than "1.9" + longer, so it is lower. "1.09"
  // + longer loses its zero and ties in length with "1.1" + longer, so the first digits decide, 1
  // against 9, giving -1.
  for (const Case& c : std::vector<Case>{
           {"1.0.0.10", "1.0.0.9", 1, true},  // numerically, not as text
           {"1.0.0.9", "1.0.0.10", -1, true},
           {"1.02.0.0", "1.2.0.0", 0, true},  // leading zeros don't count
           {"1.2.0.0", "1.2.0.0", 0, true},
           {"2.0.0.0", "1.9.9.9", 1, true},
           {"1.0.0", "1.0.0.0", -1, true},  // fewer parts is lower, whatever the values
           {"9.9.9", "1.0.0.0", -1, true},
           {"1.0.0.0.0", "9.9.9.9", 1, true},
           {"1." + longer, "1.9" + longer, -1, true},
           {"1.1" + longer, "1.09" + longer, -1, true},
           {"1." + longer + "1", "1." + longer + "0", 1, true},
           {"1.0.0.0", "0.0.0.0", 0, false},  // all-zero is not a version
           {"", "1.0.0.0", 0, false},
           {"1.0.0.0", "", 0, false},
           {"+1.0.0.0", "1.0.0.0", 0, false},
           {"1.0.0.x", "1.0.0.1", 0, false},
       }) {
    ClientVersionOrder order = compareClientReleaseVersions(c.a, c.b);
    EXPECT_EQ(order.valid, c.valid) << c.a << " vs " << c.b;
    EXPECT_EQ(order.order, c.order) << c.a << " vs " << c.b;
  }
}

// The version file wins when it holds anything but white space. A blank or unreadable one falls
// back to the Implementation-Version in Talvo.jar, and with neither the result is empty.
TEST(LocalClientVersion, VersionFileFirstThenTheClientsOwnStatement) {
  TempDir dir;
  std::filesystem::path root = dir / "Talvo";
  EXPECT_EQ(readLocalClientVersion(root), "") << "nothing at all";

  writeFile(root / "Talvo.jar", testing::makeClientArchive("1.0.0.4"));
  EXPECT_EQ(readLocalClientVersion(root), "1.0.0.4") << "no version.txt: the client's Implementation-Version";
  writeFile(root / "version.txt", " \n\t");
  EXPECT_EQ(readLocalClientVersion(root), "1.0.0.4") << "a blank version.txt counts as none";
  writeFile(root / "version.txt", "\n 1.0.0.5 \r\n");
  EXPECT_EQ(readLocalClientVersion(root), "1.0.0.5") << "surrounding white space is removed";

  std::filesystem::remove(root / "version.txt");
  // A directory where the file should be makes the read fail rather than read nothing, which
  // exercises the unreadable branch.
  std::filesystem::create_directory(root / "version.txt");
  EXPECT_EQ(readLocalClientVersion(root), "1.0.0.4") << "an unreadable version.txt counts as none";
}

// The saved text is exactly the version, with no line feed and mode 0600. A second save leaves
// only the new text, and a save into a missing directory neither creates it nor reports anything.
TEST(LocalClientVersion, SavedWithoutLineFeedAndReplacedWhole) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Talvo");
  saveLocalClientVersion(dir / "Talvo", "1.0.0.10");
  EXPECT_EQ(testing::readFile(dir / "Talvo/version.txt"), "1.0.0.10");
  EXPECT_EQ(testing::modeOf(dir / "Talvo/version.txt"), 0600u) << "like every launcher file";
  saveLocalClientVersion(dir / "Talvo", "2.0.0.1");
  EXPECT_EQ(testing::readFile(dir / "Talvo/version.txt"), "2.0.0.1") << "truncated, not appended";
  EXPECT_EQ(readLocalClientVersion(dir / "Talvo"), "2.0.0.1");

  saveLocalClientVersion(dir / "missing", "1.0.0.1");  // a failure is ignored
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// A symbolic link at version.txt is replaced by a regular file holding the version, while the file
// it pointed at keeps its bytes.
TEST(LocalClientVersion, ALinkAtTheVersionFileIsReplacedNotFollowed) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Talvo");
  writeFile(dir / "elsewhere.txt", "someone else's file");
  std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "Talvo/version.txt");
  saveLocalClientVersion(dir / "Talvo", "1.0.0.2");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "Talvo/version.txt"));
  EXPECT_EQ(testing::readFile(dir / "Talvo/version.txt"), "1.0.0.2");
  EXPECT_EQ(testing::readFile(dir / "elsewhere.txt"), "someone else's file") << "the link's target is untouched";
  // Exactly one entry in the directory means the save left nothing behind beside version.txt.
  auto entries = std::distance(std::filesystem::directory_iterator(dir / "Talvo"), {});
  EXPECT_EQ(entries, 1) << "no temporary file is left";
}

}  // namespace
}  // namespace talvo::install
