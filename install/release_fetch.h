// Fetching a remote release's signed metadata: the files the launcher
// document names, taken only from their immutable URLs, never through a
// redirect, and verified before anything else is done with them.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "install/release_manifest.h"
#include "install/release_trust.h"
#include "service/launcher_document.h"

namespace talvo::install {

// GET `url` through the launcher's shared transport with the client user
// agent, "Accept: application/octet-stream", 30 seconds for the whole
// exchange, no redirects followed, at most `byteLimit` body bytes. Errors:
// the transport's text when sending failed, "release redirects are not
// permitted" (a 301, 302, 303, 307 or 308 with a Location), "release metadata
// returned HTTP <status>" for any other status than 200, the body's read
// error ("response body exceeds <limit> bytes" when it is longer, the
// transport's text when it was cut off). Blocks the calling thread; any
// thread.
Result<std::string> fetchTrustedReleaseFile(const std::string& url, int64_t byteLimit);

// The release that `document` (the launcher document, or null when there is
// none) announces, verified except for the client file itself. Errors, in
// this order: "launcher API release metadata is unavailable" (null), "launcher
// API lacks signed desktop release metadata" (client version not of the
// release form, or a manifest URL empty), "launcher API contains an untrusted
// desktop manifest URL" (a manifest URL not immutable for the version),
// fetchTrustedReleaseFile's errors for the manifest (131072 bytes at most)
// and then its signature (64 bytes at most), parseTrustedDesktopRelease's
// errors, "launcher API differs from the signed desktop release" (the
// document's version, url, size or sha256 (any letter case) disagree with
// the manifest). Blocks the calling thread; any thread.
Result<trustedDesktopRelease> fetchTrustedDesktopRelease(const service::LauncherPayloadFull* document,
                                                         const ReleaseTrust& trust = builtInReleaseTrust());

}  // namespace talvo::install
