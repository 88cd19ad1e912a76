// The artifact signature ("Talvo.jar.ed25519"): a signature over the client's
// identity (product, file name, version, size, digest, source revision) rather
// than over the client's bytes, so it can be checked without reading the
// client and still pins it through the digest.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "install/release_manifest.h"
#include "install/release_trust.h"

namespace talvo::install {

// The signed payload: the canonical JSON of {"filename": "Talvo.jar",
// "product": "Talvo", "sha256", "size" (a decimal integer), "source_revision",
// "version"} taken from `manifest`, ending with its one line feed. Pure.
Result<std::string> artifactSignaturePayload(const desktopReleaseTrust& manifest);

// Errors, in this order: "desktop artifact signature is not exactly 64
// bytes", "desktop artifact signature SHA-256 differs from signed metadata"
// (the signature file is pinned by the manifest's signature_sha256), then the
// signature over the payload (verifyReleaseSignature's errors). Pure.
Status verifyArtifactSignature(std::string_view signature, const desktopReleaseTrust& manifest,
                               const ReleaseTrust& trust = builtInReleaseTrust());

}  // namespace talvo::install
