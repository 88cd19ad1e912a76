// The release signer (tools/release-signer, Node.js) and the launcher's
// verifier are written apart; a bundle made by one must verify in the other,
// with the development key this build trusts.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/json.h"
#include "base/process.h"
#include "build_settings.h"
#include "install/client_bundle.h"
#include "install/release_fetch.h"
#include "service/launcher_document.h"
#include "tests/support/release_signing.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;

// Runs the Node signing tool as a child process to make a release bundle under a per-test
// TempHome, then reads that bundle back with readTrustedClientBundle and compares it with the
// input archive and the build settings. The manifest read back has to agree with the JSON block
// the tool prints on stdout. One test signs with the development key directory. Another signs with
// a freshly generated key: verification fails by default and succeeds once that key is passed in
// as trust. A third checks that the development key files match the key ID and public key compiled
// into the build.
class ReleaseSigner : public ::testing::Test {
 protected:
  // The origin comes from build::kApiOrigin, so the URLs in the manifest share the origin the
  // ManifestURL check below rebuilds. The 30 s limit stops a hung node process from stalling the
  // suite.
  Result<ProcessOutcome> sign(const fs::path& client, const std::string& version, const fs::path& keyDir,
                              const fs::path& out) {
    return runProcess(
        {{TALVO_NODE, std::string(TALVO_SOURCE_DIR) + "/tools/release-signer/sign.mjs", "--client", client.string(),
          "--version", version, "--key-dir", keyDir.string(), "--out", out.string(), "--origin", build::kApiOrigin},
         std::nullopt,
         std::chrono::seconds(30)});
  }

  testing::TempHome home;
};

TEST_F(ReleaseSigner, BundleMadeByTheSignerVerifiesWithTheBuiltInKey) {
  fs::path client = home.dir() / "client.jar";
  testing::writeFile(client, testing::makeClientArchive("1.4.0.2", 2048));
  fs::path out = home.dir() / "release";
  Result<ProcessOutcome> run = sign(client, "1.4.0.2", TALVO_DEV_RELEASE_KEY_DIR, out);
  // A failed Result means the process could not be run at all. A non-zero exit status, checked
  // next, means the tool itself refused, and its stderr is printed.
  ASSERT_TRUE(run.ok()) << run.message();
  ASSERT_EQ(run->exitStatus, 0) << run->stderrBytes;

  Result<TrustedClientBundle> bundle = readTrustedClientBundle(out);
  ASSERT_TRUE(bundle.ok()) << bundle.message();
  const desktopReleaseTrust& manifest = bundle->Release.Manifest;
  EXPECT_EQ(manifest.Version, "1.4.0.2");
  EXPECT_EQ(manifest.KeyID, build::kReleaseKeyId);
  // Hashes the bytes actually on disk, so the manifest is tied to the exact file that was signed.
  EXPECT_EQ(manifest.Artifact.SHA256, testing::sha256Hex(*testing::readFile(client)));

  // The printed block is what the launcher document announces.
  service::LauncherClientRelease block = Json::parse(run->stdoutBytes).get<service::LauncherClientRelease>();
  EXPECT_EQ(block.Version, manifest.Version);
  EXPECT_EQ(block.URL, manifest.Artifact.URL);
  EXPECT_EQ(block.SHA256, manifest.Artifact.SHA256);
  EXPECT_EQ(block.Size, manifest.Artifact.Size);
  EXPECT_EQ(block.ManifestURL,
            std::string(build::kApiOrigin) + "/client-releases/1.4.0.2/artifacts/Talvo.jar.release.json");
}

TEST_F(ReleaseSigner, BundleSignedWithAnotherKeyDoesNotVerify) {
  fs::path keyDir = home.dir() / "other-key";
  Result<ProcessOutcome> keygen =
      runProcess({{TALVO_NODE, std::string(TALVO_SOURCE_DIR) + "/tools/release-signer/keygen.mjs", keyDir.string()},
                  std::nullopt,
                  std::chrono::seconds(30)});
  // The key directory must exist before signing. Both failure kinds are folded into one check with
  // no message.
  ASSERT_TRUE(keygen.ok() && keygen->exitStatus == 0);
  fs::path client = home.dir() / "client.jar";
  testing::writeFile(client, testing::makeClientArchive("1.4.0.3"));
  Result<ProcessOutcome> run = sign(client, "1.4.0.3", keyDir, home.dir() / "release");
  ASSERT_TRUE(run.ok() && run->exitStatus == 0);
  // With no trust argument, the bundle signed by the other key is rejected with this exact text.
  EXPECT_EQ(readTrustedClientBundle(home.dir() / "release").message(), "Ed25519 release signature is invalid");

  // Trusting that key instead (as a build configured with it would) verifies.
  testing::TestReleaseKey other = testing::TestReleaseKey::load(keyDir);
  // The same bundle is accepted once the loaded key's trust is passed as the second argument.
  Result<TrustedClientBundle> trusted = readTrustedClientBundle(home.dir() / "release", other.trust());
  EXPECT_TRUE(trusted.ok()) << trusted.message();
}

TEST_F(ReleaseSigner, DevelopmentBuildTrustsTheGeneratedKey) {
  testing::TestReleaseKey dev = testing::TestReleaseKey::load(TALVO_DEV_RELEASE_KEY_DIR);
  // Fails if the development key files and the compiled-in settings drift apart, for example when
  // the key is regenerated without a rebuild.
  EXPECT_EQ(dev.keyId(), build::kReleaseKeyId);
  EXPECT_EQ(dev.publicKeyBase64(), build::kReleasePublicKey);
}

}  // namespace
}  // namespace talvo::install
