// The release manifest ("Talvo.jar.release.json") as records, and a verified
// release. A manifest is a JSON object; members with other keys are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::install {

// The client file of a release ("artifact").
struct desktopArtifactTrust {
  std::string Filename;         // "filename": "Talvo.jar"
  std::string URL;              // "url": immutable release URL of "Talvo.jar"
  int64_t Size = 0;             // "size": the client's exact length
  std::string SHA256;           // "sha256": the client's digest, lower-case hex
  std::string Signature;        // "signature": "Talvo.jar.ed25519"
  std::string SignatureURL;     // "signature_url": immutable release URL of "Talvo.jar.ed25519"
  std::string SignatureSHA256;  // "signature_sha256": digest of the 64-byte artifact signature file
  bool operator==(const desktopArtifactTrust&) const = default;
};

// Evidence that the client went through the obfuscator before it was signed
// ("protection").
struct desktopProtectionTrust {
  std::string Provider;                  // "provider": "ProGuard"
  std::string ToolVersion;               // "tool_version": "7.9.1"
  std::string ConfigurationSHA256;       // "configuration_sha256"
  std::string ReportSHA256;              // "report_sha256"
  std::string MappingSHA256;             // "mapping_sha256"
  std::string RawSHA256;                 // "raw_sha256": must differ from ProtectedSHA256
  std::string ProtectedSHA256;           // "protected_sha256": must equal the artifact's sha256
  bool ClassNamesObfuscated = false;     // "class_names_obfuscated": true
  bool MemberNamesObfuscated = false;    // "member_names_obfuscated": true
  bool ShrinkingEnabled = false;         // "shrinking_enabled": false
  bool OptimizationEnabled = false;      // "optimization_enabled": false
  bool DebugMetadataRemoved = false;     // "debug_metadata_removed": true
  bool MethodParametersRemoved = false;  // "method_parameters_removed": true
  bool operator==(const desktopProtectionTrust&) const = default;
};

// The manifest itself.
struct desktopReleaseTrust {
  int64_t Schema = 0;                  // "schema": 2
  std::string Product;                 // "product": "Talvo"
  std::string ReleaseID;               // "release_id": "talvo-client-" + version + "-" + sha256[0:16]
  std::string Version;                 // "version": four dot-separated decimal numbers
  desktopArtifactTrust Artifact;       // "artifact"
  std::string SourceRevision;          // "source_revision": 40 lower-case hex digits
  std::string ReleasedAt;              // "released_at": RFC 3339 date-time
  std::string KeyID;                   // "key_id": the launcher's release key ID
  std::string MinimumLauncherVersion;  // "minimum_launcher_version": met by this launcher
  desktopProtectionTrust Protection;   // "protection"
  bool operator==(const desktopReleaseTrust&) const = default;
};

// A manifest that passed every check, with its own copies of the bytes that
// were verified.
struct trustedDesktopRelease {
  desktopReleaseTrust Manifest;
  std::string ManifestBytes;      // the manifest exactly as verified
  std::string ManifestSignature;  // its 64-byte signature
  bool operator==(const trustedDesktopRelease&) const = default;
};

// Reads a manifest's JSON into the records. A missing or null key keeps the
// field's zero value; a value of another type fails with
// "json: \"<key>\" has the wrong type" (integers must be integer literals that
// fit), a manifest or block that is not an object with "json: expected an
// object, got <type>"; text that is not JSON with the decoder's text.
Result<desktopReleaseTrust> decodeDesktopReleaseTrust(std::string_view bytes);

}  // namespace talvo::install
