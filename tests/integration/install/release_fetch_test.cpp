// Remote releases published by the services emulator, signed by the release
// signer with the key this development build trusts: fetched through the real
// transport, verified with the built-in key, attacked on the way.
#include "install/release_fetch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "install/client_bundle.h"
#include "install/release_files.h"
#include "service/launcher_fetch.h"
#include "tests/integration/service/emulator_control.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;

std::string pathOf(const std::string& url) { return url.substr(url.find('/', std::string("https://").size())); }

class RemoteRelease : public testing::EmulatorTest {
 protected:
  Json publish(Json body) { return emulator.call("POST", "/releases", body); }

  // On a failed fetch the failure is recorded and an empty payload is returned, which lacks
  // release metadata, so later checks fail visibly instead of crashing.
  service::LauncherPayloadFull document() {
    Result<service::LauncherPayloadFull> fetched = service::fetchLauncherAPIFull();
    EXPECT_TRUE(fetched.ok()) << fetched.message();
    return fetched.ok() ? *fetched : service::LauncherPayloadFull{};
  }

  // Fetches and verifies only the manifest and its signature; "(verified)" stands for success,
  // anything else is the refusal message.
  std::string fetchMessage() {
    service::LauncherPayloadFull doc = document();
    Result<trustedDesktopRelease> release = fetchTrustedDesktopRelease(&doc);
    return release.ok() ? "(verified)" : release.message();
  }

  // Downloads the client and its signature beside the verified manifest and
  // verifies the whole bundle, as an install does.
  std::string installMessage() {
    service::LauncherPayloadFull doc = document();
    Result<trustedDesktopRelease> release = fetchTrustedDesktopRelease(&doc);
    if (!release) return release.message();
    const desktopArtifactTrust& artifact = release->Manifest.Artifact;
    // The client fetch is bounded by the size taken from the signed manifest, not by the
    // document's size.
    Result<std::string> client = fetchTrustedReleaseFile(artifact.URL, artifact.Size);
    if (!client) return client.message();
    // The artifact signature is bounded at kSignatureBytes, whatever the server sends.
    Result<std::string> signature = fetchTrustedReleaseFile(artifact.SignatureURL, kSignatureBytes);
    if (!signature) return signature.message();
    // The four files are staged in a fresh directory under the temporary home with the names
    // readTrustedClientBundle reads, so the bundle check runs as it does for a real install.
    fs::path dir = home.dir() / "staged";
    fs::create_directories(dir);
    testing::writeFile(dir / kClientFile, *client);
    testing::writeFile(dir / kArtifactSignatureFile, *signature);
    testing::writeFile(dir / kManifestFile, release->ManifestBytes);
    testing::writeFile(dir / kManifestSignatureFile, release->ManifestSignature);
    Result<TrustedClientBundle> bundle = readTrustedClientBundle(dir);
    return bundle.ok() ? "(verified)" : bundle.message();
  }

  testing::TempHome home;
};

TEST_F(RemoteRelease, AnnouncedReleaseVerifiesEndToEnd) {
  EXPECT_EQ(installMessage(), "(verified)");
  publish({{"version", "1.0.0.2"}});
  service::LauncherPayloadFull doc = document();
  Result<trustedDesktopRelease> release = fetchTrustedDesktopRelease(&doc);
  ASSERT_TRUE(release.ok()) << release.message();
  EXPECT_EQ(release->Manifest.Version, "1.0.0.2");
  // The document's client digest must equal the signed manifest's; the signature is Ed25519, which
  // is always 64 bytes.
  EXPECT_EQ(release->Manifest.Artifact.SHA256, doc.Client.SHA256);
  EXPECT_EQ(release->ManifestSignature.size(), 64u);
  EXPECT_EQ(installMessage(), "(verified)");
}

TEST_F(RemoteRelease, FetchesSayWhoAskAndWhatTheyWant) {
  ASSERT_EQ(fetchMessage(), "(verified)");
  Json recorded = emulator.requests();
  // Entry 0 is the launcher document request; only the two release fetches after it are checked
  // for headers.
  ASSERT_EQ(recorded.size(), 3u);  // the document, the manifest, its signature
  for (size_t i = 1; i < 3; ++i) {
    // Each release fetch names the launcher version and release protocol and asks for raw bytes,
    // and never sends credentials.
    EXPECT_EQ(recorded[i]["headers"]["user-agent"], "Talvo-Launcher-Next/3.10");
    EXPECT_EQ(recorded[i]["headers"]["accept"], "application/octet-stream");
    EXPECT_EQ(recorded[i]["headers"]["x-talvo-client-release"], "1");
    EXPECT_FALSE(recorded[i]["headers"].contains("authorization"));
  }
  EXPECT_EQ(recorded[1]["path"], "/client-releases/1.0.0.1/artifacts/Talvo.jar.release.json");
  EXPECT_EQ(recorded[2]["path"], "/client-releases/1.0.0.1/artifacts/Talvo.jar.release.json.ed25519");
}

TEST_F(RemoteRelease, DocumentMustNameAnImmutableSignedRelease) {
  // Without a document the error comes before any request is made.
  EXPECT_EQ(fetchTrustedDesktopRelease(nullptr).message(), "launcher API release metadata is unavailable");
  service::LauncherPayloadFull good = document();
  struct Case {
    const char* name;
    std::function<void(service::LauncherClientRelease&)> edit;
    std::string message;
  };
  const std::string lacks = "launcher API lacks signed desktop release metadata";
  const std::string untrusted = "launcher API contains an untrusted desktop manifest URL";
  // Missing or three-part versions count as lacking metadata. A URL with a query, fragment or
  // other port, one that names another version, or a swapped pair counts as untrusted.
  for (const Case& c : std::vector<Case>{
           {"no version", [](auto& r) { r.Version = ""; }, lacks},
           {"three-part version", [](auto& r) { r.Version = "1.0.1"; }, lacks},
           {"no manifest URL", [](auto& r) { r.ManifestURL = ""; }, lacks},
           {"no signature URL", [](auto& r) { r.ManifestSignatureURL = ""; }, lacks},
           {"query", [](auto& r) { r.ManifestURL += "?fresh=1"; }, untrusted},
           {"fragment", [](auto& r) { r.ManifestSignatureURL += "#sig"; }, untrusted},
           {"port 8443",
            [](auto& r) {
              r.ManifestURL = "https://api.talvo.test:8443/client-releases/1.0.0.1/artifacts/Talvo.jar.release.json";
            },
            untrusted},
           {"other version", [](auto& r) { r.Version = "1.0.0.9"; }, untrusted},
           {"swapped", [](auto& r) { std::swap(r.ManifestURL, r.ManifestSignatureURL); }, untrusted},
       }) {
    // Each case edits a fresh copy of the good document, so edits never pile up across cases.
    service::LauncherPayloadFull doc = good;
    c.edit(doc.Client);
    EXPECT_EQ(fetchTrustedDesktopRelease(&doc).message(), c.message) << c.name;
  }
}

TEST_F(RemoteRelease, DocumentMustAgreeWithTheSignedManifest) {
  service::LauncherPayloadFull good = document();
  service::LauncherPayloadFull upper = good;
  // An all-uppercase copy of the digest is still accepted.
  for (char& c : upper.Client.SHA256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(fetchTrustedDesktopRelease(&upper).ok()) << "the digest's letter case does not matter";

  const std::string differs = "launcher API differs from the signed desktop release";
  service::LauncherPayloadFull larger = good;
  larger.Client.Size += 1;
  EXPECT_EQ(fetchTrustedDesktopRelease(&larger).message(), differs);
  service::LauncherPayloadFull otherDigest = good;
  // Changes the first digest character to one that surely differs: 'a' becomes 'b', anything else
  // becomes 'a'.
  otherDigest.Client.SHA256[0] = otherDigest.Client.SHA256[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(fetchTrustedDesktopRelease(&otherDigest).message(), differs);
  service::LauncherPayloadFull otherUrl = good;
  // The same client path with a query added no longer equals the artifact URL in the signed
  // manifest.
  otherUrl.Client.URL = "https://api.talvo.test/client-releases/1.0.0.1/artifacts/Talvo.jar?mirror=1";
  EXPECT_EQ(fetchTrustedDesktopRelease(&otherUrl).message(), differs);
}

TEST_F(RemoteRelease, ManifestFromAnotherVersionIsRefused) {
  // 1.0.0.2's URLs serve 1.0.0.1's validly signed manifest.
  publish({{"version", "1.0.0.2"}});
  emulator.call("PUT", "/releases/1.0.0.2/files/Talvo.jar.release.json", {{"from", "1.0.0.1"}});
  emulator.call("PUT", "/releases/1.0.0.2/files/Talvo.jar.release.json.ed25519", {{"from", "1.0.0.1"}});
  // Both copied files verify against each other, so the refusal comes from the mismatch between
  // the document and the manifest, not from the signature check.
  EXPECT_EQ(fetchMessage(), "launcher API differs from the signed desktop release");
  // Only the signature from the other release: it signs other bytes.
  publish({{"version", "1.0.0.3"}});
  emulator.call("PUT", "/releases/1.0.0.3/files/Talvo.jar.release.json.ed25519", {{"from", "1.0.0.1"}});
  EXPECT_EQ(fetchMessage(), "Ed25519 release signature is invalid");
  // An artifact signature from another release, pinned by the manifest's digest.
  publish({{"version", "1.0.0.4"}});
  emulator.call("PUT", "/releases/1.0.0.4/files/Talvo.jar.ed25519", {{"from", "1.0.0.1"}});
  // fetchMessage would pass here; only installMessage fetches the artifact signature and compares
  // its digest to the manifest.
  EXPECT_EQ(installMessage(), "desktop artifact signature SHA-256 differs from signed metadata");
}

TEST_F(RemoteRelease, SignedBadReleasesAreRefused) {
  struct Case {
    Json publish;
    std::string message;
  };
  // Each case publishes its own version, so no case reuses an earlier release. The cases are:
  // signed by an unknown key, an untrusted key ID, a launcher minimum above this launcher's 3.10,
  // and a patched protection section.
  for (const Case& c : std::vector<Case>{
           {{{"version", "2.0.0.1"}, {"signing_key", "stranger"}}, "Ed25519 release signature is invalid"},
           {{{"version", "2.0.0.2"}, {"key_id", "talvo-release-20990101-000000000000"}},
            "desktop release manifest names an untrusted key ID"},
           {{{"version", "2.0.0.3"}, {"minimum_launcher_version", "3.11"}},
            "launcher v3.10 is older than required v3.11"},
           {{{"version", "2.0.0.4"}, {"manifest_patch", {{"protection", {{"shrinking_enabled", true}}}}}},
            "desktop release lacks mandatory ProGuard obfuscation evidence"},
       }) {
    publish(c.publish);
    EXPECT_EQ(fetchMessage(), c.message) << c.publish.dump();
  }
  publish({{"version", "2.0.0.5"}});
  // The same manifest with its members spaced out, validly signed.
  service::LauncherPayloadFull doc = document();
  // Reads the manifest text as published, bounded by kMaxManifestBytes, to re-serialise it below.
  Result<std::string> text = fetchTrustedReleaseFile(doc.Client.ManifestURL, kMaxManifestBytes);
  ASSERT_TRUE(text.ok()) << text.message();
  // dump(1) reformats the same members with one-space indentation plus a trailing newline. The
  // canonical-form check is then the only thing that can refuse it.
  std::string spaced = Json::parse(*text).dump(1) + "\n";
  publish({{"version", "2.0.0.5"}, {"manifest_text", spaced}});
  EXPECT_EQ(fetchMessage(), "desktop release manifest is not canonical JSON");
}

TEST_F(RemoteRelease, ClientWithoutItsVersionLineIsRefused) {
  // The first release's client has no version line; the second has one that names a different
  // version than the release.
  publish({{"version", "2.1.0.0"}, {"implementation_version", nullptr}});
  EXPECT_EQ(installMessage(), "protected client version differs from signed metadata");
  publish({{"version", "2.1.0.1"}, {"implementation_version", "2.1.0.0"}});
  EXPECT_EQ(installMessage(), "protected client version differs from signed metadata");
}

TEST_F(RemoteRelease, OneFlippedByteInAnyOfTheFourFilesIsRefused) {
  struct Case {
    const char* file;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {"Talvo.jar", "protected client SHA-256 differs from signed metadata"},
           {"Talvo.jar.ed25519", "desktop artifact signature SHA-256 differs from signed metadata"},
           {"Talvo.jar.release.json", "Ed25519 release signature is invalid"},
           {"Talvo.jar.release.json.ed25519", "Ed25519 release signature is invalid"},
       }) {
    // The reset restores the untampered release, so each case alters exactly one file.
    emulator.reset();
    emulator.call("POST", "/releases/1.0.0.1/tamper", {{"file", c.file}});
    EXPECT_EQ(installMessage(), c.message) << c.file;
  }
  // The same on the wire, for the two files fetched with the manifest.
  service::LauncherPayloadFull doc = document();
  // The manifest is altered in transit rather than at rest, and the signature check still catches
  // it.
  emulator.fault({{"path", pathOf(doc.Client.ManifestURL)}, {"tamper", true}});
  EXPECT_EQ(fetchMessage(), "Ed25519 release signature is invalid");
}

TEST_F(RemoteRelease, RedirectsAreNeverFollowed) {
  service::LauncherPayloadFull doc = document();
  // Each redirect points at the very file that was asked for.
  for (const std::string& url : {doc.Client.ManifestURL, doc.Client.ManifestSignatureURL}) {
    // Each redirect target adds "?again=1", so a followed redirect would leave that text in the
    // recorded paths.
    emulator.fault({{"path", pathOf(url)}, {"redirect", pathOf(url) + "?again=1"}});
    EXPECT_EQ(fetchMessage(), "release redirects are not permitted") << url;
  }
  for (const std::string& url : std::vector<std::string>{
           doc.Client.URL, "https://api.talvo.test/client-releases/1.0.0.1/artifacts/Talvo.jar.ed25519"}) {
    for (int status : {301, 307, 308}) {
      emulator.fault({{"path", pathOf(url)}, {"redirect", pathOf(url) + "?again=1"}, {"redirectStatus", status}});
      // The bound, 1 << 20 = 1048576 bytes, is far above these files, so only the redirect can
      // cause the refusal.
      EXPECT_EQ(fetchTrustedReleaseFile(url, 1 << 20).message(), "release redirects are not permitted")
          << url << " " << status;
    }
  }
  Json recorded = emulator.requests();
  // No recorded path contains "again", so no redirect was followed for any status.
  for (const Json& request : recorded) EXPECT_EQ(request["path"].get<std::string>().find("again"), std::string::npos);
}

TEST_F(RemoteRelease, OtherAnswersAreRefusedWithTheirStatus) {
  service::LauncherPayloadFull doc = document();
  emulator.fault({{"path", pathOf(doc.Client.ManifestURL)}, {"status", 503}, {"body", "busy"}});
  EXPECT_EQ(fetchMessage(), "release metadata returned HTTP 503");
  emulator.fault({{"path", pathOf(doc.Client.ManifestSignatureURL)}, {"status", 404}});
  EXPECT_EQ(fetchMessage(), "release metadata returned HTTP 404");
  emulator.fault({{"path", pathOf(doc.Client.ManifestURL)}, {"redirect", "/x"}, {"redirectStatus", 300}});
  // A 300 answer is refused by its status code rather than as a redirect.
  EXPECT_EQ(fetchMessage(), "release metadata returned HTTP 300") << "300 is a choice, not a redirect";
}

TEST_F(RemoteRelease, AnswersAreBoundedAndMustBeWhole) {
  service::LauncherPayloadFull doc = document();
  // 131073 is one byte over the 131072-byte manifest limit.
  emulator.fault({{"path", pathOf(doc.Client.ManifestURL)}, {"oversized", 131073}});
  EXPECT_EQ(fetchMessage(), "response body exceeds 131072 bytes");
  // 65 bytes is one over the 64-byte signature limit. Exactly 64 bytes are read in full and only
  // then fail signature verification.
  emulator.fault({{"path", pathOf(doc.Client.ManifestSignatureURL)}, {"oversized", 65}});
  EXPECT_EQ(fetchMessage(), "response body exceeds 64 bytes");
  emulator.fault({{"path", pathOf(doc.Client.ManifestSignatureURL)}, {"oversized", 64}});
  EXPECT_EQ(fetchMessage(), "Ed25519 release signature is invalid") << "64 bytes of padding are read, then refused";
  emulator.fault({{"path", pathOf(doc.Client.ManifestURL)}, {"truncate", true}});
  std::string cut = fetchMessage();
  EXPECT_NE(cut, "(verified)");
  // A cut transfer fails in the transport, before any desktop release check can produce a message.
  EXPECT_EQ(cut.find("desktop release"), std::string::npos) << "a cut answer never reaches the checks: " << cut;
  // The truncation applies to one fetch only, so the following fetch verifies.
  EXPECT_EQ(fetchMessage(), "(verified)") << "the next fetch is whole again";
}

}  // namespace
}  // namespace talvo::install
