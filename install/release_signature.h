// The two kinds of release signature and their verification. Both are plain
// Ed25519 signatures (no context string, no pre-hashing) by the release key
// over a domain prefix followed by the signed bytes; the prefixes keep a
// signature made for one kind from ever passing as the other.
#pragma once

#include <string_view>

#include "base/result.h"
#include "install/release_trust.h"

namespace talvo::install {

// "talvo-desktop-manifest" and one zero byte: 23 bytes.
inline constexpr std::string_view kManifestSignaturePrefix{"talvo-desktop-manifest\0", 23};
// "talvo-desktop-artifact" and one zero byte: 23 bytes.
inline constexpr std::string_view kArtifactSignaturePrefix{"talvo-desktop-artifact\0", 23};

// Verifies `signature` over prefix + message with the trusted key. Errors, in
// this order: the key's own error (release_trust.h), "Ed25519 signature is
// not exactly 64 bytes", "Ed25519 release signature is invalid". Pure.
Status verifyReleaseSignature(std::string_view prefix, std::string_view message, std::string_view signature,
                              const ReleaseTrust& trust = builtInReleaseTrust());

}  // namespace talvo::install
