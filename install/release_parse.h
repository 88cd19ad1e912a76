// Verifying a release manifest and its signature: the step that turns
// fetched or stored bytes into a release the launcher may act on.
#pragma once

#include <string_view>

#include "base/result.h"
#include "install/release_manifest.h"
#include "install/release_trust.h"

namespace talvo::install {

// Checks, in this order, the first failure ending the parse:
//   1. "desktop release manifest has an invalid size" (0 or over 131072 bytes)
//   2. the manifest signature (verifyReleaseSignature's errors)
//   3. "desktop release manifest is not canonical JSON"
//   4. "decode desktop release manifest: <cause>"
//   5. "desktop release manifest has an unknown schema or product"
//   6. "desktop release manifest names an untrusted key ID"
//   7. "desktop release manifest has invalid version identity"
//   8. "desktop release manifest has invalid artifact metadata"
//   9. "desktop release manifest contains a non-immutable URL"
//  10. "desktop release ID is not bound to the protected artifact"
//  11. "desktop release timestamp is invalid"
//  12. "launcher v<this launcher> is older than required v<minimum>"
//  13. "desktop release lacks mandatory ProGuard obfuscation evidence"
//  14. "desktop protection evidence contains an invalid SHA-256"
// The signature is checked before anything in the manifest is read. On
// success the release holds copies of both byte strings. Pure.
Result<trustedDesktopRelease> parseTrustedDesktopRelease(std::string_view manifestBytes,
                                                         std::string_view manifestSignature,
                                                         const ReleaseTrust& trust = builtInReleaseTrust());

}  // namespace talvo::install
