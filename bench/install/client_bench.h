// The client half of the install benchmark: the launcher installing a signed
// client release of real size (ensureClient: signed metadata, protected
// download, staging, verification, swap into place) against curl fetching
// the release's four files and sha256sum checking the client.
#pragma once

#include <string>

#include "base/result.h"
#include "service/launcher_document.h"

namespace talvo::bench {

// Publishes a release of version "1.0.1.0" whose stand-in client is at least
// `clientBytes` long through the emulator's control endpoint `control`,
// announces it and returns the launcher document that names it.
Result<service::LauncherPayloadFull> publishLargeClient(const std::string& control, int64_t clientBytes);

// The launcher's first install of the announced client into a fresh install
// root, without a package payload; milliseconds.
Result<double> installClientOurs(const service::LauncherPayloadFull& document);

// What follows curl in installClientTools.
enum class AfterCurl {
  Nothing,    // curl alone: the bytes downloaded, nothing checked or flushed
  Flush,      // then every file and their directory flushed (fsync), as an install must
  Sha256sum,  // then sha256sum of the client against the document's digest
};

// The same files with the tools: one curl process for the four release
// files, then what `after` says.
Result<double> installClientTools(const service::LauncherPayloadFull& document, const std::string& curl,
                                  AfterCurl after = AfterCurl::Sha256sum);

}  // namespace talvo::bench
