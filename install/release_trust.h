// What a client release is trusted by: the one Ed25519 key that signs
// releases, its key ID, and the origin whose host serves release files.
//
// The launcher's own trust comes from its build settings; an empty or
// malformed setting makes every verification fail (fail closed). Functions
// of the release verification take a ReleaseTrust so that a test can verify
// against a key of its own; callers in the launcher use the default.
#pragma once

#include <string>

#include "base/result.h"

namespace talvo::install {

struct ReleaseTrust {
  std::string keyId;      // "talvo-release-" + yyyymmdd + "-" + 12 hexadecimal digits
  std::string publicKey;  // the 32-byte Ed25519 public key in standard base64
  std::string apiOrigin;  // https origin; its host is the only host of release URLs
};

// The build settings' key ID, public key and API origin.
ReleaseTrust builtInReleaseTrust();

// The 32 raw bytes of the trusted public key. Errors: "launcher has no
// trusted Talvo release key ID" (key ID not of the key-ID form), "launcher
// has no valid Ed25519 release public key" (not standard base64 of exactly
// 32 bytes once surrounding white space is removed). Pure.
Result<std::string> trustedReleasePublicKey(const ReleaseTrust& trust = builtInReleaseTrust());

// Whether `keyId` has the key-ID form "^talvo-release-[a-z0-9][a-z0-9-]{2,62}$".
bool isReleaseKeyId(const std::string& keyId);

}  // namespace talvo::install
