// Verifying a release manifest: every check with its message, in order, and
// the attacks a signed-release scheme must withstand (a key that is not
// ours, a key ID that is not ours, forms and signatures from elsewhere).
#include "install/release_parse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "install/release_fetch.h"
#include "tests/support/release_signing.h"

namespace talvo::install {
namespace {

using testing::TestReleaseKey;

// This is the four-part version used for every release the fixture signs.
const std::string kReleaseVersion = "1.2.3.4";

// Members are initialised in declaration order. The key must exist before the client archive and
// the signed release that uses both, so reordering these fields would break the fixture.
class ReleaseManifest : public ::testing::Test {
 protected:
  Result<trustedDesktopRelease> parse(const testing::ReleaseFiles& files) {
    // Every parse trusts the fixture's own key, so a rejection comes from the manifest or its
    // signature, not from the trust settings.
    return parseTrustedDesktopRelease(files.manifest, files.manifestSignature, key.trust());
  }
  // Signs the manifest text as it is, canonical or not.
  testing::ReleaseFiles withManifestText(testing::ReleaseFiles files, std::string text) {
    files.manifest = std::move(text);
    // Re-signing with the manifest prefix keeps the signature valid. The test can then reach the
    // checks that run after signature verification, such as the canonical-text check.
    files.manifestSignature = key.sign(testing::kManifestPrefix, files.manifest);
    return files;
  }

  TestReleaseKey key;
  std::string client = testing::makeClientArchive(kReleaseVersion);
  testing::ReleaseFiles release = testing::signRelease(client, kReleaseVersion, key);
};

TEST_F(ReleaseManifest, ValidReleaseKeepsItsOwnCopiesOfTheBytes) {
  // A fully valid release parses cleanly, and the result holds the exact manifest and signature
  // bytes.
  Result<trustedDesktopRelease> parsed = parse(release);
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  EXPECT_EQ(parsed->ManifestBytes, release.manifest);
  EXPECT_EQ(parsed->ManifestSignature, release.manifestSignature);
  const desktopReleaseTrust& m = parsed->Manifest;
  // The accepted schema is 2. The field table shows that schema 1 is refused.
  EXPECT_EQ(m.Schema, 2);
  EXPECT_EQ(m.Version, kReleaseVersion);
  EXPECT_EQ(m.KeyID, key.keyId());
  EXPECT_EQ(m.Artifact.Size, static_cast<int64_t>(client.size()));
  EXPECT_EQ(m.Artifact.SHA256, testing::sha256Hex(client));
  EXPECT_EQ(m.Artifact.URL, testing::releaseUrl(kReleaseVersion, "Talvo.jar"));
  // The protected digest must equal the artifact digest, so the evidence describes the very bytes
  // that are downloaded.
  EXPECT_EQ(m.Protection.ProtectedSHA256, m.Artifact.SHA256);
  EXPECT_TRUE(m.Protection.MethodParametersRemoved);
  EXPECT_FALSE(m.Protection.ShrinkingEnabled);
}

TEST_F(ReleaseManifest, SizeIsCheckedFirst) {
  // An empty manifest fails the size check before its signature is even looked at.
  EXPECT_EQ(parseTrustedDesktopRelease("", release.manifestSignature, key.trust()).message(),
            "desktop release manifest has an invalid size");
  // Largest allowed size, padded with a member the manifest ignores.
  auto padded = [&](size_t size) {
    // The padding member is first set empty so the canonical text can be measured without it. It
    // is then filled with size minus that length of 'a' characters, each of which adds exactly one
    // byte. For example, a base of 900 bytes gives 130172 characters for a total of 131072.
    return testing::signRelease(client, kReleaseVersion, key, [&](Json& m) {
      m["zz_padding"] = "";
      size_t base = testing::manifestText(m).size();
      m["zz_padding"] = std::string(size - base, 'a');
    });
  };
  // The limit is inclusive: exactly 131072 bytes is accepted, and one byte more is refused with
  // the size message.
  testing::ReleaseFiles largest = padded(131072);
  ASSERT_EQ(largest.manifest.size(), 131072u);
  EXPECT_TRUE(parse(largest).ok()) << parse(largest).message();
  testing::ReleaseFiles tooLarge = padded(131073);
  EXPECT_EQ(parse(tooLarge).message(), "desktop release manifest has an invalid size");
}

TEST_F(ReleaseManifest, SignatureByAnotherKeyUnderOurKeyIdIsRefused) {
  // The impostor key carries our key ID, so the ID check passes and only signature verification
  // can reject it.
  TestReleaseKey impostor(key.keyId());
  testing::ReleaseFiles forged = testing::signRelease(client, kReleaseVersion, impostor);
  EXPECT_EQ(parse(forged).message(), "Ed25519 release signature is invalid");
}

TEST_F(ReleaseManifest, OurKeySigningForAnotherKeyIdIsRefused) {
  // Here our real key signs a manifest naming a different key ID. The signature verifies, so the
  // rejection must come from the key ID rule.
  testing::ReleaseFiles other = testing::signRelease(
      client, kReleaseVersion, key, [](Json& m) { m["key_id"] = "talvo-release-20250101-fedcba987654"; });
  EXPECT_EQ(parse(other).message(), "desktop release manifest names an untrusted key ID");
}

TEST_F(ReleaseManifest, SignatureFromAnotherReleaseIsRefused) {
  std::string otherClient = testing::makeClientArchive("1.2.3.5");
  // The second release is validly signed by our key, but over different text. Its signature
  // therefore cannot verify this manifest.
  testing::ReleaseFiles other = testing::signRelease(otherClient, "1.2.3.5", key);
  testing::ReleaseFiles mixed = release;
  mixed.manifestSignature = other.manifestSignature;
  EXPECT_EQ(parse(mixed).message(), "Ed25519 release signature is invalid");
  // An artifact signature is no manifest signature: the prefixes differ.
  testing::ReleaseFiles crossed = release;
  // The same key signs the same text, but under the artifact prefix. Because the prefixes differ,
  // the signature does not verify as a manifest signature.
  crossed.manifestSignature = key.sign(testing::kArtifactPrefix, release.manifest);
  EXPECT_EQ(parse(crossed).message(), "Ed25519 release signature is invalid");
}

TEST_F(ReleaseManifest, OneFlippedByteBreaksTheSignature) {
  // Flipping the low bit of the first, middle and last byte shows that every position is covered
  // by the signature.
  for (size_t at : {size_t{0}, release.manifest.size() / 2, release.manifest.size() - 1}) {
    testing::ReleaseFiles flipped = release;
    flipped.manifest[at] ^= 0x01;
    EXPECT_EQ(parse(flipped).message(), "Ed25519 release signature is invalid") << at;
  }
  testing::ReleaseFiles badSignature = release;
  // A single changed signature byte is enough for rejection.
  badSignature.manifestSignature[10] ^= 0x01;
  EXPECT_EQ(parse(badSignature).message(), "Ed25519 release signature is invalid");
}

TEST_F(ReleaseManifest, SignatureMustBeExactly64Bytes) {
  for (size_t size : {size_t{0}, size_t{63}, size_t{65}}) {
    testing::ReleaseFiles odd = release;
    // The substring followed by resize gives an empty signature for 0, a truncated one for 63, and
    // 64 real bytes plus one zero byte for 65. The length check runs before verification.
    odd.manifestSignature = release.manifestSignature.substr(0, std::min<size_t>(size, 64));
    odd.manifestSignature.resize(size, '\0');
    EXPECT_EQ(parse(odd).message(), "Ed25519 signature is not exactly 64 bytes") << size;
  }
}

TEST_F(ReleaseManifest, WithoutATrustedKeyNothingVerifies) {
  // Each case pairs a broken trust setting with the message it must produce.
  struct TrustCase {
    ReleaseTrust trust;
    const char* message;
  };
  ReleaseTrust good = key.trust();
  for (const TrustCase& c : {
           // The key ID is judged before the public key. A public key that is empty, not base64,
           // or cut to 40 characters is reported as having no valid key.
           TrustCase{{"", good.publicKey, good.apiOrigin}, "launcher has no trusted Talvo release key ID"},
           TrustCase{{"talvo-key-1", good.publicKey, good.apiOrigin}, "launcher has no trusted Talvo release key ID"},
           TrustCase{{good.keyId, "", good.apiOrigin}, "launcher has no valid Ed25519 release public key"},
           TrustCase{{good.keyId, "not base64 at all", good.apiOrigin},
                     "launcher has no valid Ed25519 release public key"},
           TrustCase{{good.keyId, good.publicKey.substr(0, 40) + "==", good.apiOrigin},
                     "launcher has no valid Ed25519 release public key"},
       }) {
    EXPECT_EQ(parseTrustedDesktopRelease(release.manifest, release.manifestSignature, c.trust).message(), c.message)
        << c.trust.keyId << " / " << c.trust.publicKey;
  }
  // Surrounding white space around the key text is allowed.
  ReleaseTrust spaced{good.keyId, "  " + good.publicKey + "\n", good.apiOrigin};
  // White space around the base64 key text is trimmed before decoding.
  EXPECT_TRUE(parseTrustedDesktopRelease(release.manifest, release.manifestSignature, spaced).ok());
}

TEST_F(ReleaseManifest, ValidlySignedButNotCanonicalIsRefused) {
  std::string text = release.manifest;
  // The canonical form is the compact text followed by exactly one line feed. This strips that
  // line feed to get the bare object text.
  std::string body = text.substr(0, text.size() - 1);  // without the line feed
  Json value = Json::parse(body);
  // Each variant holds the same data in different text. All of them are signed validly, so only
  // the canonical-text comparison can refuse them.
  for (const std::string& variant : {
           body,                                                                 // no final line feed
           text + "\n",                                                          // two line feeds
           " " + text,                                                           // a leading blank
           value.dump(2) + "\n",                                                 // pretty-printed
           "{\"version\":\"" + kReleaseVersion + "\"," + body.substr(1) + "\n",  // a repeated key
           // members out of order: "version" moved to the front
           [&] {
             // Removing "version" and putting it back first keeps every value but changes the
             // member order. That is enough to break canonical form.
             Json rest = value;
             rest.erase("version");
             return "{\"version\":\"" + kReleaseVersion + "\"," + rest.dump().substr(1) + "\n";
           }(),
       }) {
    EXPECT_EQ(parse(withManifestText(release, variant)).message(), "desktop release manifest is not canonical JSON")
        << variant.substr(0, 60);
  }
  // The signature is checked first: badly signed and not canonical.
  testing::ReleaseFiles both = release;
  // This text is both unsigned and not canonical. The signature message wins, which shows that the
  // signature check runs first.
  both.manifest = body;
  EXPECT_EQ(parse(both).message(), "Ed25519 release signature is invalid");
}

TEST_F(ReleaseManifest, NumbersAreNeverNormalised) {
  // 2.0 is another literal than 2: canonical as it stands, but no integer.
  std::string text = release.manifest;
  // The canonical text has no space after the colon, so the search finds it. The 10 characters
  // replaced are exactly "schema":2 with its quotes.
  size_t at = text.find("\"schema\":2");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "\"schema\":2.0");
  // The edited text passes the canonical check, so the number is kept as written. Decoding then
  // refuses 2.0 as the wrong type for the integer schema.
  EXPECT_EQ(parse(withManifestText(release, text)).message(),
            "decode desktop release manifest: json: \"schema\" has the wrong type");
}

TEST_F(ReleaseManifest, DecodingFailuresAreWrapped) {
  // Decoding errors are reported under the prefix "decode desktop release manifest: ". A top-level
  // array fails because an object is expected.
  EXPECT_EQ(parse(withManifestText(release, "[]\n")).message(),
            "decode desktop release manifest: json: expected an object, got array");
  testing::ReleaseFiles stringSize =
      testing::signRelease(client, kReleaseVersion, key, [](Json& m) { m["artifact"]["size"] = "1234"; });
  EXPECT_EQ(parse(stringSize).message(), "decode desktop release manifest: json: \"size\" has the wrong type");
  testing::ReleaseFiles artifactList =
      testing::signRelease(client, kReleaseVersion, key, [](Json& m) { m["artifact"] = Json::array(); });
  EXPECT_EQ(parse(artifactList).message(), "decode desktop release manifest: json: expected an object, got array");
}

// Each case edits the manifest JSON before it is signed. The name is printed on a failure to say
// which case broke.
struct FieldCase {
  const char* name;
  std::function<void(Json&)> edit;
  std::string message;
};

const std::string kSchema = "desktop release manifest has an unknown schema or product";
const std::string kKeyId = "desktop release manifest names an untrusted key ID";
const std::string kIdentity = "desktop release manifest has invalid version identity";
const std::string kArtifact = "desktop release manifest has invalid artifact metadata";
const std::string kURL = "desktop release manifest contains a non-immutable URL";
const std::string kReleaseId = "desktop release ID is not bound to the protected artifact";
const std::string kTimestamp = "desktop release timestamp is invalid";
const std::string kEvidence = "desktop release lacks mandatory ProGuard obfuscation evidence";
const std::string kDigest = "desktop protection evidence contains an invalid SHA-256";

// The path is a JSON pointer, so an edit can reach nested members such as /artifact/size and
// creates the member when it is missing.
std::function<void(Json&)> set(std::string path, Json value) {
  return [path, value](Json& m) { m[Json::json_pointer(path)] = value; };
}
// Only top-level members are removed. Nested members are erased inside a case's own edit.
std::function<void(Json&)> erase(std::string key) {
  return [key](Json& m) { m.erase(key); };
}
// This is a well-formed digest of 64 lowercase hex characters that differs from the artifact's.
// Only the binding between the digests can therefore fail.
const std::string kOtherDigest(64, 'c');

// Every case is re-signed after editing, so each message comes from a field rule and never from
// the signature.
const std::vector<FieldCase> kFieldCases = {
        FieldCase{"SchemaOne", set("/schema", 1), kSchema}, FieldCase{"SchemaMissing", erase("schema"), kSchema},
        FieldCase{"ProductCase", set("/product", "talvo"), kSchema},
        FieldCase{"KeyIdMissing", erase("key_id"), kKeyId},
        FieldCase{"KeyIdWithSuffix", [](Json& m) { m["key_id"] = m["key_id"].get<std::string>() + "x"; }, kKeyId},
        FieldCase{"VersionThreeParts", set("/version", "1.2.3"), kIdentity},
        FieldCase{"VersionFiveParts", set("/version", "1.2.3.4.5"), kIdentity},
        FieldCase{"VersionPrefixed", set("/version", "v1.2.3.4"), kIdentity},
        FieldCase{"VersionWithBlank", set("/version", "1.2.3.4 "), kIdentity},
        FieldCase{"RevisionUpperCase", set("/source_revision", std::string(40, 'A')), kIdentity},
        FieldCase{"RevisionShort", set("/source_revision", std::string(39, 'a')), kIdentity},
        FieldCase{"VersionOverTheLimit", set("/version", "1.2.3." + std::string(59, '4')), kIdentity},
        FieldCase{"RevisionHuge", set("/source_revision", std::string(100000, 'a')), kIdentity},
        FieldCase{"FilenameOther", set("/artifact/filename", "Talvo.JAR"), kArtifact},
        FieldCase{"SizeZero", set("/artifact/size", 0), kArtifact},
        FieldCase{"SizeNegative", set("/artifact/size", -5), kArtifact},
        FieldCase{"SHA256UpperCase",
                  [](Json& m) {
                    // Upper-casing an otherwise correct digest is enough for refusal, because
                    // digests must be lowercase hex.
                    std::string digest = m["artifact"]["sha256"];
                    for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    m["artifact"]["sha256"] = digest;
                  },
                  kArtifact},
        FieldCase{"SignatureNameOther", set("/artifact/signature", "Talvo.jar.sig"), kArtifact},
        FieldCase{"SignatureDigestShort", set("/artifact/signature_sha256", std::string(63, 'a')), kArtifact},
        FieldCase{"ArtifactMissing", erase("artifact"), kArtifact},
        FieldCase{"URLWithQuery", set("/artifact/url", testing::releaseUrl("1.2.3.4", "Talvo.jar") + "?x=1"), kURL},
        FieldCase{"URLWithFragment", set("/artifact/url", testing::releaseUrl("1.2.3.4", "Talvo.jar") + "#f"), kURL},
        FieldCase{"URLPort8443", set("/artifact/url", "https://api.talvo.test:8443/client-releases/1.2.3.4/artifacts/Talvo.jar"), kURL},
        FieldCase{"URLOtherVersion", set("/artifact/url", testing::releaseUrl("1.2.3.3", "Talvo.jar")), kURL},
        FieldCase{"URLOtherFile", set("/artifact/url", testing::releaseUrl("1.2.3.4", "Talvo.jar.ed25519")), kURL},
        FieldCase{"SignatureURLOtherVersion",
                  set("/artifact/signature_url", testing::releaseUrl("1.2.3.5", "Talvo.jar.ed25519")), kURL},
        FieldCase{"SignatureURLPlainHTTP",
                  set("/artifact/signature_url", "http://api.talvo.test/client-releases/1.2.3.4/artifacts/Talvo.jar.ed25519"),
                  kURL},
        FieldCase{"ReleaseIdOtherDigest", set("/release_id", "talvo-client-1.2.3.4-" + std::string(16, 'a')), kReleaseId},
        FieldCase{"ReleaseIdOtherVersion",
                  [](Json& m) {
                    // This keeps the digest suffix after the last '-' and changes only the version
                    // part, so only the version binding is wrong.
                    std::string id = m["release_id"];
                    m["release_id"] = "talvo-client-1.2.3.3" + id.substr(id.rfind('-'));
                  },
                  kReleaseId},
        FieldCase{"TimestampWithoutZone", set("/released_at", "2025-03-01T12:00:00"), kTimestamp},
        FieldCase{"TimestampMonth13", set("/released_at", "2025-13-01T12:00:00Z"), kTimestamp},
        FieldCase{"TimestampNoLeapDay", set("/released_at", "2025-02-29T12:00:00Z"), kTimestamp},
        FieldCase{"TimestampWords", set("/released_at", "yesterday"), kTimestamp},
        FieldCase{"TimestampHugeFraction", set("/released_at", "2025-03-01T12:00:00." + std::string(100000, '1') + "Z"),
                  kTimestamp},
        FieldCase{"MinimumNewer", set("/minimum_launcher_version", "3.11"),
                  "launcher v3.10 is older than required v3.11"},
        FieldCase{"MinimumNextMajor", set("/minimum_launcher_version", "4.00"),
                  "launcher v3.10 is older than required v4.00"},
        FieldCase{"MinimumMalformed", set("/minimum_launcher_version", "3.9"),
                  "launcher v3.10 is older than required v3.9"},
        FieldCase{"ProviderOther", set("/protection/provider", "R8"), kEvidence},
        FieldCase{"ToolVersionOther", set("/protection/tool_version", "7.9.0"), kEvidence},
        FieldCase{"ClassNamesKept", set("/protection/class_names_obfuscated", false), kEvidence},
        FieldCase{"MemberNamesKept", set("/protection/member_names_obfuscated", false), kEvidence},
        FieldCase{"Shrunk", set("/protection/shrinking_enabled", true), kEvidence},
        FieldCase{"Optimised", set("/protection/optimization_enabled", true), kEvidence},
        FieldCase{"DebugMetadataKept", set("/protection/debug_metadata_removed", false), kEvidence},
        FieldCase{"MethodParametersKept", set("/protection/method_parameters_removed", false), kEvidence},
        FieldCase{"RawEqualsProtected",
                  [](Json& m) { m["protection"]["raw_sha256"] = m["protection"]["protected_sha256"]; }, kEvidence},
        FieldCase{"ProtectedIsNotTheArtifact", set("/protection/protected_sha256", kOtherDigest), kEvidence},
        FieldCase{"ProtectionMissing", erase("protection"), kEvidence},
        FieldCase{"ConfigurationDigestMalformed", set("/protection/configuration_sha256", "abc"), kDigest},
        FieldCase{"ReportDigestUpperCase", set("/protection/report_sha256", std::string(64, 'A')), kDigest},
        FieldCase{"MappingDigestMissing", [](Json& m) { m["protection"].erase("mapping_sha256"); }, kDigest},
        FieldCase{"RawDigestMalformed", set("/protection/raw_sha256", "raw"), kDigest},
        // The first broken rule is the one reported.
        FieldCase{"SchemaBeforeKeyId",
                  [](Json& m) {
                    // Two rules are broken at once here. Only the first in check order is
                    // reported: schema before key ID, identity before timestamp, and timestamp
                    // before evidence.
                    m["schema"] = 3;
                    m["key_id"] = "talvo-release-other";
                  },
                  kSchema},
        FieldCase{"IdentityBeforeTimestamp",
                  [](Json& m) {
                    m["source_revision"] = "x";
                    m["released_at"] = "x";
                  },
                  kIdentity},
        FieldCase{"TimestampBeforeEvidence",
                  [](Json& m) {
                    m["released_at"] = "x";
                    m["protection"]["provider"] = "x";
                  },
                  kTimestamp}};

TEST_F(ReleaseManifest, EachBrokenRuleIsRefusedWithItsMessage) {
  for (const FieldCase& c : kFieldCases) {
    // Each case is applied to a freshly signed release, so earlier edits never carry over.
    testing::ReleaseFiles edited = testing::signRelease(client, kReleaseVersion, key, c.edit);
    EXPECT_EQ(parse(edited).message(), c.message) << c.name;
  }
}

TEST_F(ReleaseManifest, UnknownMembersAreIgnoredAndTimeZonesAccepted) {
  // The accepted timestamps include fractional seconds, a +14:00 offset on a leap day, and a
  // negative half-hour offset.
  for (const char* when : {"2025-03-01T12:00:00.123456Z", "2024-02-29T23:59:59+14:00", "2025-03-01T00:00:00-05:30"}) {
    testing::ReleaseFiles edited = testing::signRelease(client, kReleaseVersion, key, [&](Json& m) {
      m["released_at"] = when;
      // Unknown members, whether at the top or inside artifact and whatever their value types,
      // pass decoding untouched.
      m["channel"] = "beta";
      m["artifact"]["mirror"] = {1.5, nullptr};
    });
    EXPECT_TRUE(parse(edited).ok()) << when << ": " << parse(edited).message();
  }
}

// A launcher document is outside data too: a version of 50,000 digits is
// refused before anything is fetched, without a pattern running over it.
TEST(LauncherDocumentRelease, AHugeVersionIsRefusedBeforeAnyFetch) {
  // The manifest URLs are well formed. The refusal therefore comes from the version alone, before
  // anything is fetched.
  service::LauncherPayloadFull document;
  document.Client.Version = std::string(50000, '7');
  document.Client.ManifestURL = testing::releaseUrl("1.2.3.4", "Talvo.jar.release.json");
  document.Client.ManifestSignatureURL = testing::releaseUrl("1.2.3.4", "Talvo.jar.release.json.ed25519");
  EXPECT_EQ(fetchTrustedDesktopRelease(&document, builtInReleaseTrust()).message(),
            "launcher API lacks signed desktop release metadata");
  // A huge middle part inside an otherwise four-part version is refused with the same message.
  document.Client.Version = "1." + std::string(50000, '7') + ".3.4";
  EXPECT_EQ(fetchTrustedDesktopRelease(&document, builtInReleaseTrust()).message(),
            "launcher API lacks signed desktop release metadata");
}

}  // namespace
}  // namespace talvo::install
