// Making sure the private Java runtime is in place: left alone when
// complete, else seeded from the package payload, else downloaded from the
// services, checked against the build's digest for the archive and unpacked.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "install/progress.h"
#include "install/runtime_layout.h"

namespace talvo::install {

// Where a runtime can come from.
struct RuntimeProvision {
  std::filesystem::path payloadRoot;  // the package payload directory; empty: none
  Result<RuntimeArchive> archive;     // the archive to download, or why there is none
};

// The package payload beside the executable and the build's linux/amd64
// archive.
RuntimeProvision defaultRuntimeProvision();

// Holds the runtime lock for its whole run, so a second caller (the
// preparation flow and Play) waits and then finds the work done.
//
// Errors: "no bundled runtime for %s/%s"; "no expected SHA-256 for %s" when
// the build names no digest for the archive (checked before downloading:
// without one the archive could never be trusted); downloadFlow's errors;
// "downloaded artifact SHA-256 mismatch" (the archive is removed); unzipTo's
// errors; "Java runtime is incomplete after install" when the unpacked home
// lacks bin/java or lib/jvm.cfg. A failed seed is logged, not returned.
// Progress goes to `sink` ("Installing Java runtime", "Downloading Java
// runtime", "Extracting", "Java runtime" …). Blocks the calling thread.
Status ensureJREFrom(const RuntimeProvision& provision, const std::filesystem::path& installRoot,
                     const std::filesystem::path& javaBin, const ProgressSink& sink);

// ensureJREFrom(defaultRuntimeProvision(), …).
Status ensureJRE(const std::filesystem::path& installRoot, const std::filesystem::path& javaBin,
                 const ProgressSink& sink);

}  // namespace talvo::install
