// A release bundle on disk: verified whole, client bytes included; every
// one of the four files can sink it, and so can files from another release.
#include "install/client_bundle.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "install/artifact_signature.h"
#include "tests/support/release_signing.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;
using testing::TestReleaseKey;

// The version used to build and sign the fixture's release.
const std::string kVersion = "1.0.0.7";

// Each test gets a temporary home and a test release key. It also gets a client archive stamped
// with kVersion and the four release files signed over that archive.
class ClientBundle : public ::testing::Test {
 protected:
  // Reads and verifies a bundle directory against the fixture key's trust settings.
  Result<TrustedClientBundle> read(const fs::path& dir) { return readTrustedClientBundle(dir, key.trust()); }
  // Writes `files` into a subdirectory named `name` under the temporary home. A test that writes
  // several bundles passes distinct names so they don't overwrite each other.
  fs::path bundle(const testing::ReleaseFiles& files, const std::string& name = "bundle") {
    fs::path dir = home.dir() / name;
    testing::writeBundle(dir, files);
    return dir;
  }

  testing::TempHome home;
  TestReleaseKey key;
  std::string client = testing::makeClientArchive(kVersion);
  testing::ReleaseFiles release = testing::signRelease(client, kVersion, key);
};

// Index 0 is the client, 1 its signature, 2 the manifest and 3 the manifest's signature.
TEST_F(ClientBundle, PathsAreTheFourFilesInOrder) {
  auto paths = trustedClientPaths("/r");
  EXPECT_EQ(paths[0], fs::path("/r/Talvo.jar"));
  EXPECT_EQ(paths[1], fs::path("/r/Talvo.jar.ed25519"));
  EXPECT_EQ(paths[2], fs::path("/r/Talvo.jar.release.json"));
  EXPECT_EQ(paths[3], fs::path("/r/Talvo.jar.release.json.ed25519"));
}

TEST_F(ClientBundle, ValidBundleVerifies) {
  Result<TrustedClientBundle> read = this->read(bundle(release));
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->Release.Manifest.Version, kVersion);
  EXPECT_EQ(read->Release.ManifestBytes, release.manifest);
  EXPECT_EQ(read->ArtifactSignature, release.artifactSignature);
}

// The payload is rebuilt from the verified manifest and compared with one written by the test
// support from the client bytes, version and source revision. It must end in a single line feed.
TEST_F(ClientBundle, ArtifactPayloadMatchesAnIndependentWriter) {
  Result<TrustedClientBundle> read = this->read(bundle(release));
  ASSERT_TRUE(read.ok()) << read.message();
  Result<std::string> payload = artifactSignaturePayload(read->Release.Manifest);
  ASSERT_TRUE(payload.ok()) << payload.message();
  EXPECT_EQ(*payload, testing::artifactPayloadFor(client, kVersion, testing::kSourceRevision));
  EXPECT_EQ(payload->back(), '\n');
  EXPECT_NE(payload->at(payload->size() - 2), '\n') << "exactly one line feed";
}

// A pointer to member picks one of the four files. Its first, middle and last byte are flipped in
// turn. A changed manifest or manifest signature fails the signature check; a changed client or
// artifact signature fails on its pinned digest.
TEST_F(ClientBundle, OneFlippedByteInAnyFileIsRefused) {
  struct Case {
    std::string testing::ReleaseFiles::*file;
    const char* message;
  };
  for (const Case& c : {Case{&testing::ReleaseFiles::client, "protected client SHA-256 differs from signed metadata"},
                        Case{&testing::ReleaseFiles::artifactSignature,
                             "desktop artifact signature SHA-256 differs from signed metadata"},
                        Case{&testing::ReleaseFiles::manifest, "Ed25519 release signature is invalid"},
                        Case{&testing::ReleaseFiles::manifestSignature, "Ed25519 release signature is invalid"}}) {
    for (size_t at : {size_t{0}, (release.*c.file).size() / 2, (release.*c.file).size() - 1}) {
      testing::ReleaseFiles tampered = release;
      (tampered.*c.file)[at] ^= 0x01;
      EXPECT_EQ(read(bundle(tampered, "tampered")).message(), c.message) << c.message << " at " << at;
    }
  }
}

// The other release is signed with the same key. Its client has the same size as this one, which
// the ASSERT confirms, so mixing in its files fails on digests or signatures rather than size.
TEST_F(ClientBundle, FilesFromAnotherReleaseAreRefused) {
  std::string otherClient = testing::makeClientArchive("1.0.0.8");
  testing::ReleaseFiles other = testing::signRelease(otherClient, "1.0.0.8", key);

  testing::ReleaseFiles otherArtifactSignature = release;
  otherArtifactSignature.artifactSignature = other.artifactSignature;
  EXPECT_EQ(read(bundle(otherArtifactSignature, "a")).message(),
            "desktop artifact signature SHA-256 differs from signed metadata");

  testing::ReleaseFiles otherClientFile = release;
  otherClientFile.client = other.client;
  ASSERT_EQ(other.client.size(), client.size());
  EXPECT_EQ(read(bundle(otherClientFile, "b")).message(), "protected client SHA-256 differs from signed metadata");

  testing::ReleaseFiles otherManifestSignature = release;
  otherManifestSignature.manifestSignature = other.manifestSignature;
  EXPECT_EQ(read(bundle(otherManifestSignature, "c")).message(), "Ed25519 release signature is invalid");
}

// The first bundle's artifact signature is made over the payload for 1.0.0.6. The manifest is
// re-pinned to that signature and signed again, so only the signed identity is wrong. The second
// bundle signs the right payload with the manifest prefix instead of the artifact prefix.
TEST_F(ClientBundle, ArtifactSignatureMustCoverThisIdentity) {
  // Pinned by its digest, yet made over another identity: still refused.
  testing::ReleaseFiles wrongPayload = testing::signRelease(client, kVersion, key, [](Json&) {});
  wrongPayload.artifactSignature =
      key.sign(testing::kArtifactPrefix, testing::artifactPayloadFor(client, "1.0.0.6", testing::kSourceRevision));
  Json manifest = Json::parse(wrongPayload.manifest);
  manifest["artifact"]["signature_sha256"] = testing::sha256Hex(wrongPayload.artifactSignature);
  wrongPayload.manifest = testing::manifestText(manifest);
  wrongPayload.manifestSignature = key.sign(testing::kManifestPrefix, wrongPayload.manifest);
  EXPECT_EQ(read(bundle(wrongPayload)).message(), "Ed25519 release signature is invalid");

  // A manifest signature is no artifact signature: the prefixes differ.
  testing::ReleaseFiles crossed = release;
  crossed.artifactSignature =
      key.sign(testing::kManifestPrefix, testing::artifactPayloadFor(client, kVersion, testing::kSourceRevision));
  manifest = Json::parse(release.manifest);
  manifest["artifact"]["signature_sha256"] = testing::sha256Hex(crossed.artifactSignature);
  crossed.manifest = testing::manifestText(manifest);
  crossed.manifestSignature = key.sign(testing::kManifestPrefix, crossed.manifest);
  EXPECT_EQ(read(bundle(crossed, "crossed")).message(), "Ed25519 release signature is invalid");
}

// Signatures of 63 and 65 bytes are both refused on length.
TEST_F(ClientBundle, ArtifactSignatureMustBe64Bytes) {
  testing::ReleaseFiles shortSignature = release;
  shortSignature.artifactSignature.pop_back();
  EXPECT_EQ(read(bundle(shortSignature)).message(), "desktop artifact signature is not exactly 64 bytes");
  testing::ReleaseFiles longSignature = release;
  longSignature.artifactSignature += '\0';
  EXPECT_EQ(read(bundle(longSignature, "long")).message(), "desktop artifact signature is not exactly 64 bytes");
}

TEST_F(ClientBundle, ClientMustStateTheReleaseVersion) {
  struct Case {
    const char* name;
    std::string client;
  };
  for (const Case& c : {Case{"no Implementation-Version", testing::makeClientArchive(std::nullopt)},
                        Case{"another version", testing::makeClientArchive("1.0.0.6")},
                        Case{"not an archive", std::string(300, 'j')}}) {
    testing::ReleaseFiles files = testing::signRelease(c.client, kVersion, key);
    EXPECT_EQ(read(bundle(files, c.name)).message(), "protected client version differs from signed metadata") << c.name;
  }
}

// A symbolic link to the real client verifies. A directory of the same name fails on the client's
// size.
TEST_F(ClientBundle, ClientMayBeASymbolicLinkButNotADirectory) {
  fs::path dir = bundle(release);
  fs::rename(dir / "Talvo.jar", home.dir() / "real.jar");
  fs::create_symlink(home.dir() / "real.jar", dir / "Talvo.jar");
  EXPECT_TRUE(read(dir).ok()) << read(dir).message();

  fs::remove(dir / "Talvo.jar");
  fs::create_directory(dir / "Talvo.jar");
  EXPECT_EQ(read(dir).message(), "protected client size differs from signed metadata");
}

// Each missing file must give an error that starts with that step's prefix and names the file's
// path. Each case also counts as incomplete, as does a directory that does not exist.
TEST_F(ClientBundle, MissingFilesAreReportedWithTheirStep) {
  struct Case {
    const char* file;
    std::string prefix;
  };
  for (const Case& c : {Case{"Talvo.jar.release.json", "read installed desktop manifest: open "},
                        Case{"Talvo.jar.release.json.ed25519", "read installed desktop manifest signature: open "},
                        Case{"Talvo.jar.ed25519", "read installed artifact signature: open "},
                        Case{"Talvo.jar", "stat protected client: stat "}}) {
    fs::path dir = bundle(release, c.file);
    fs::remove(dir / c.file);
    std::string message = read(dir).message();
    // rfind with position 0 returns 0 only when the message begins with the prefix.
    EXPECT_EQ(message.rfind(c.prefix, 0), 0u) << message;
    EXPECT_NE(message.find((dir / c.file).string()), std::string::npos) << message;
    EXPECT_TRUE(trustedClientBundleIncomplete(dir)) << c.file;
  }
  EXPECT_TRUE(trustedClientBundleIncomplete(home.dir() / "nowhere"));
}

// All four files are present but the client is altered. Reading fails, yet the bundle does not
// count as incomplete.
TEST_F(ClientBundle, BrokenButCompleteBundleIsNotIncomplete) {
  testing::ReleaseFiles tampered = release;
  tampered.client[5] ^= 0x01;
  fs::path dir = bundle(tampered);
  EXPECT_FALSE(read(dir).ok());
  EXPECT_FALSE(trustedClientBundleIncomplete(dir));
}

// Putting 1 MiB of spaces before the manifest makes it fail the size limit. Appending 1000 bytes
// to its signature fails the 64-byte rule.
TEST_F(ClientBundle, OversizedMetadataFilesAreRefusedBySize) {
  testing::ReleaseFiles huge = release;
  huge.manifest = std::string(1 << 20, ' ') + release.manifest;
  EXPECT_EQ(read(bundle(huge)).message(), "desktop release manifest has an invalid size");
  testing::ReleaseFiles longSignature = release;
  longSignature.manifestSignature += std::string(1000, 'x');
  EXPECT_EQ(read(bundle(longSignature, "sig")).message(), "Ed25519 signature is not exactly 64 bytes");
}

// Passing nullptr where the release belongs is refused with its own message.
TEST_F(ClientBundle, VerifyingTheClientNeedsARelease) {
  fs::path dir = bundle(release);
  EXPECT_EQ(verifyTrustedClientArtifact(dir / "Talvo.jar", nullptr, release.artifactSignature, key.trust()).message(),
            "trusted desktop release metadata is missing");
}

// Trust settings with an empty key ID are refused before any signature is checked. A different key
// that uses this key's ID gets past that check but fails the signature.
TEST_F(ClientBundle, WithoutTheTrustedKeyNothingVerifies) {
  fs::path dir = bundle(release);
  EXPECT_EQ(readTrustedClientBundle(dir, {"", "", "https://api.talvo.test"}).message(),
            "launcher has no trusted Talvo release key ID");
  TestReleaseKey stranger(key.keyId());
  EXPECT_EQ(readTrustedClientBundle(dir, stranger.trust()).message(), "Ed25519 release signature is invalid");
}

}  // namespace
}  // namespace talvo::install
