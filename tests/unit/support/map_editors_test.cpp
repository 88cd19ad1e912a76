// Finding and checking a map-editor package, remembering its folder, and
// reading a Java version: table cases over small packages made here.
#include "support/map_editors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/map_editor_folder.h"
#include "support/map_editor_java.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::support {
namespace {
namespace fs = std::filesystem;

const std::string kRspsiClass = "com/rspsi/DesktopLauncher.class";
const std::string kTalvoClass = "com/rspsi/world/WorldEditor.class";

class MapEditorPackageTest : public ::testing::Test {
 protected:
  // A package folder with the named JARs in "lib", each holding `entries`.
  using Jars = std::vector<std::pair<std::string, std::vector<talvo::testing::ZipEntry>>>;
  fs::path package(const std::string& name, const Jars& jars) {
    fs::path folder = home.path() / name;
    fs::create_directories(folder / "lib");
    for (const auto& [jar, entries] : jars) talvo::testing::writeZip(folder / "lib" / jar, entries);
    return folder;
  }
  static std::vector<talvo::testing::ZipEntry> holding(const std::string& entry) {
    return {{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}, {entry, "\xca\xfe\xba\xbe"}};
  }

  talvo::testing::TempDir home;
  MapEditor rspsi = *findMapEditor("rspsi");
  MapEditor talvo = *findMapEditor("talvo");
};

TEST_F(MapEditorPackageTest, EditorsAndTheirClassEntries) {
  EXPECT_EQ(rspsi.name, "RSPSi 742 Editor");
  EXPECT_TRUE(rspsi.requiresJavaFX);
  EXPECT_EQ(talvo.name, "Talvo Map Editor");
  EXPECT_FALSE(talvo.requiresJavaFX);
  EXPECT_FALSE(findMapEditor("RSPSI").has_value());
  EXPECT_FALSE(findMapEditor("").has_value());
  EXPECT_EQ(mapEditorClassEntry(rspsi.mainClass), kRspsiClass);
  EXPECT_EQ(mapEditorClassEntry(talvo.mainClass), kTalvoClass);
}

TEST_F(MapEditorPackageTest, PackageChecks) {
  const std::string missingApp = " application JAR. Choose the complete extracted package";
  const std::string missingFX =
      "this RSPSi package is missing JavaFX for linux/amd64. Choose a package built for this computer";
  const auto fx = std::make_pair(std::string("javafx-graphics-21.0.1-linux.jar"), holding("javafx/Graphics.class"));
  struct Case {
    std::string what;
    bool rspsiEditor;
    Jars jars;
    std::string error;  // empty: accepted
  };
  std::vector<Case> cases{
      {"rspsi with JavaFX", true, {{"Editor-1.2.jar", holding(kRspsiClass)}, fx}, ""},
      {"rspsi without JavaFX", true, {{"Editor-1.2.jar", holding(kRspsiClass)}}, missingFX},
      {"JavaFX for another system",
       true,
       {{"Editor-1.2.jar", holding(kRspsiClass)}, {"javafx-graphics-21.0.1-win.jar", holding("x.class")}},
       missingFX},
      {"talvo needs no JavaFX", false, {{"WorldEditor-0.9.jar", holding(kTalvoClass)}}, ""},
      {"prefix right, class missing",
       false,
       {{"WorldEditor-0.9.jar", holding("com/rspsi/world/Other.class")}},
       "this folder is missing the Talvo Map Editor" + missingApp},
      {"class under another prefix",
       false,
       {{"Editor-0.9.jar", holding(kTalvoClass)}},
       "this folder is missing the Talvo Map Editor" + missingApp},
      {"a directory named like the class",
       false,
       {{"WorldEditor-0.9.jar", {{"com/rspsi/world/WorldEditor.class/", "", 040755}}}},
       "this folder is missing the Talvo Map Editor" + missingApp},
      {"not a .jar",
       false,
       {{"WorldEditor-0.9.zip", holding(kTalvoClass)}},
       "this folder is missing the Talvo Map Editor" + missingApp},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path folder = package("case" + std::to_string(n++), c.jars);
    Status checked = checkPackage(c.rspsiEditor ? rspsi : talvo, folder);
    EXPECT_EQ(checked.ok() ? "" : checked.message(), c.error);
  }

  // A JAR that isn't an archive, or a link to a good one, doesn't count.
  fs::path odd = package("odd", {});
  talvo::testing::writeFile(odd / "lib" / "WorldEditor-1.jar", "not a zip");
  fs::path good = package("good", {{"WorldEditor-1.jar", holding(kTalvoClass)}});
  fs::create_symlink(good / "lib" / "WorldEditor-1.jar", odd / "lib" / "WorldEditor-2.jar");
  EXPECT_EQ(checkPackage(talvo, odd).message(), "this folder is missing the Talvo Map Editor" + missingApp);
  EXPECT_EQ(checkPackage(talvo, home.path() / "nowhere").message(),
            "choose the extracted Talvo Map Editor folder containing lib");
}

TEST_F(MapEditorPackageTest, PackageRootFollowsOneExtractedTopFolder) {
  EXPECT_EQ(packageRoot(talvo, "relative/folder").message(), "choose the extracted Talvo Map Editor folder");
  EXPECT_EQ(packageRoot(talvo, "").message(), "choose the extracted Talvo Map Editor folder");

  fs::path download = home.path() / "download";
  fs::create_directories(download / "notes");
  fs::path inner = download / "talvo-map-editor-0.9";
  fs::create_directories(inner / "lib");
  talvo::testing::writeZip(inner / "lib" / "WorldEditor-0.9.jar", holding(kTalvoClass));
  auto root = packageRoot(talvo, download.string() + "/./");
  ASSERT_TRUE(root.ok()) << root.message();
  EXPECT_EQ(*root, inner);

  fs::create_directories(download / "RSPSi-742");
  EXPECT_EQ(packageRoot(talvo, download).message(), "choose the extracted Talvo Map Editor folder containing lib");
  // The package root itself is taken as it is.
  EXPECT_EQ(*packageRoot(talvo, inner), inner);
}

TEST_F(MapEditorPackageTest, RememberedFolderIsReplacedWhole) {
  fs::path file = (home.path() / "Talvo") / "map-editor-folder";
  EXPECT_EQ(*readMapEditorFolder(file), "") << "a missing file reads as empty";
  ASSERT_TRUE(saveMapEditorFolder(file, "/opt/editors/talvo-map-editor-0.9").ok());
  EXPECT_EQ(*readMapEditorFolder(file), "/opt/editors/talvo-map-editor-0.9");
  EXPECT_EQ(talvo::testing::modeOf((home.path() / "Talvo")), 0700u);
  ASSERT_TRUE(saveMapEditorFolder(file, "/b").ok());
  EXPECT_EQ(*readMapEditorFolder(file), "/b");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator((home.path() / "Talvo")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"map-editor-folder"}) << "a temporary file was left";
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_FALSE(readMapEditorFolder(file).ok());
}

TEST(MapEditorJavaVersion, ReadsTheMajorVersion) {
  struct Case {
    std::string output;
    std::optional<int> major;
  };
  for (const Case& c : {
           Case{"openjdk version \"21.0.2\" 2024-01-16\nOpenJDK Runtime Environment", 21},
           Case{"java version \"17\" 2021-09-14 LTS", 17},
           Case{"Picked up JAVA_TOOL_OPTIONS: -Xmx1g\nopenjdk version \"11.0.22\"", 11},
           Case{"java version \"1.8.0_392\"", 1},
           Case{"openjdk 21.0.2 2024-01-16", std::nullopt},
           Case{"", std::nullopt},
           Case{std::string(5000, 'x') + "\nopenjdk version \"21\"", std::nullopt},
       }) {
    SCOPED_TRACE(c.output.substr(0, 60));
    EXPECT_EQ(javaMajorVersion(c.output), c.major);
  }
}

}  // namespace
}  // namespace talvo::support
