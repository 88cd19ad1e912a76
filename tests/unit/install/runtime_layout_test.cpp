// The runtime's paths, its completeness test, its archives and the payload
// directory lookup.
#include "install/runtime_layout.h"

#include <gtest/gtest.h>

#include "build_settings.h"
#include "install/payload_root.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::install {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(JavaRelativePath, Table) {
  EXPECT_EQ(javaRelativePath("linux"), "bin/java");
  EXPECT_EQ(javaRelativePath("freebsd"), "bin/java");
  EXPECT_EQ(javaRelativePath("darwin"), "Contents/Home/bin/java");
  EXPECT_EQ(javaRelativePath("windows"), "bin/javaw.exe");
}

TEST(JreArchive, Table) {
  // The origins are given by position: an API origin, a web origin, a digest and a size cap. The
  // table shows that the API origin prefixes most archive URLs, the web origin serves only the
  // windows/amd64 one, and the digest reaches only linux/amd64.
  const RuntimeOrigins origins{"https://api.example", "https://web.example", "abc", 4096};
  struct Case {
    std::string system, architecture, name, url, sha256, error;
  };
  // Each row is one system/architecture pair. An empty error means the pair must resolve to the
  // listed name and URL, and a non-empty one is the exact refusal text. The windows/arm64 and
  // linux/386 rows show that a known system alone is not enough.
  const std::vector<Case> cases = {
      {"linux", "amd64", "jre-linux-x64.zip", "https://api.example/runtimes/jre-linux-x64.zip", "abc", ""},
      {"linux", "arm64", "jre-linux-arm64.zip", "https://api.example/runtimes/jre-linux-arm64.zip", "", ""},
      {"darwin", "amd64", "jre-macos-x64.zip", "https://api.example/runtimes/jre-macos-x64.zip", "", ""},
      {"darwin", "arm64", "jre-macos-arm64.zip", "https://api.example/runtimes/jre-macos-arm64.zip", "", ""},
      {"windows", "amd64", "jre-windows-x64.zip", "https://web.example/jre-win64.zip", "", ""},
      {"windows", "arm64", "", "", "", "no bundled runtime for windows/arm64"},
      {"linux", "386", "", "", "", "no bundled runtime for linux/386"},
      {"plan9", "amd64", "", "", "", "no bundled runtime for plan9/amd64"},
  };
  for (const Case& c : cases) {
    Result<RuntimeArchive> archive = jreArchiveFor(c.system, c.architecture, origins);
    // A refused pair has no archive value, so only the message is checked and the field checks
    // below are skipped.
    if (!c.error.empty()) {
      ASSERT_FALSE(archive.ok()) << c.system << "/" << c.architecture;
      EXPECT_EQ(archive.message(), c.error);
      continue;
    }
    ASSERT_TRUE(archive.ok()) << archive.message();
    EXPECT_EQ(archive->name, c.name);
    EXPECT_EQ(archive->url, c.url);
    // Only the linux/amd64 row expects the digest from the origins. Every other row expects an
    // empty sha256, so a digest attached to the wrong pair fails here.
    EXPECT_EQ(archive->sha256, c.sha256) << c.system << "/" << c.architecture;
    // The cap from the origins, 4096 here, is copied into every archive that resolves.
    EXPECT_EQ(archive->maxBytes, 4096) << "every archive is limited";
  }
  // The two-argument overload takes no origins. The test expects its cap to come from the build
  // settings.
  EXPECT_EQ(jreArchive("linux", "amd64")->maxBytes, build::kJreMaxBytes) << "the build's limit";
}

TEST(JreLooksValid, NeedsBothTheLauncherAndTheVmConfiguration) {
  TempDir dir;
  // A directory that does not exist is not a valid runtime.
  EXPECT_FALSE(jreLooksValid(dir / "jre"));
  writeFile(dir / "jre/bin/java", "", 0755);
  EXPECT_FALSE(jreLooksValid(dir / "jre")) << "bin/java without lib/jvm.cfg is broken";
  std::filesystem::create_directories(dir / "jre/lib");
  // The link points at nothing, yet the test expects the check to pass. What counts is that an
  // entry named jvm.cfg exists, not that it can be read.
  std::filesystem::create_symlink("nowhere", dir / "jre/lib/jvm.cfg");
  EXPECT_TRUE(jreLooksValid(dir / "jre")) << "any kind of entry counts, even a dangling link";
}

// The executable path never has to exist. Only the candidate payload directories are created, step
// by step, below it.
TEST(BundledPayloadRootFor, FirstExistingCandidateForTheSystem) {
  TempDir dir;
  std::filesystem::path exe = dir / "app/Contents/MacOS/talvo-launcher";
  // With no candidate directory present, both systems give an empty path.
  EXPECT_EQ(bundledPayloadRootFor(exe, "linux"), "");
  EXPECT_EQ(bundledPayloadRootFor(exe, "darwin"), "");

  std::filesystem::create_directories(dir / "app/Contents/MacOS/payload");
  // A payload directory beside the executable is found for linux and darwin alike.
  EXPECT_EQ(bundledPayloadRootFor(exe, "linux"), dir / "app/Contents/MacOS/payload");
  EXPECT_EQ(bundledPayloadRootFor(exe, "darwin"), dir / "app/Contents/MacOS/payload");

  std::filesystem::create_directories(dir / "app/Contents/Resources/payload");
  // Once Contents/Resources/payload exists, darwin prefers it over the one beside the executable,
  // while linux still picks the sibling. The order of candidates therefore depends on the system.
  EXPECT_EQ(bundledPayloadRootFor(exe, "darwin"), dir / "app/Contents/Resources/payload");
  EXPECT_EQ(bundledPayloadRootFor(exe, "linux"), dir / "app/Contents/MacOS/payload");

  // A regular file named payload is not taken as a candidate, because the lookup wants a
  // directory.
  writeFile(dir / "bin/payload", "a file, not a directory");
  EXPECT_EQ(bundledPayloadRootFor(dir / "bin/talvo-launcher", "linux"), "");
}

TEST(DetectJRE, FollowsTheJavaExecutableOfTheInstallRoot) {
  TempDir dir;
  // Points the home directory at the temporary directory, so the install root resolves to
  // dir/Talvo.
  testing::ScopedHome home(dir.path());
  EXPECT_EQ(detectJRE(), "not installed");
  // Creating only the launcher is enough for detectJRE to report the bundled runtime. Unlike
  // jreLooksValid, it does not need lib/jvm.cfg.
  writeFile(dir / "Talvo/jre/bin/java", "", 0755);
  EXPECT_EQ(detectJRE(), "Temurin 21 (bundled)");
}

}  // namespace
}  // namespace talvo::install
