// Seeding the private Java runtime from the package payload, so a fresh
// installation needs no download. The previous runtime home is swapped out,
// not deleted, until the new one is in place.
#pragma once

#include <filesystem>
#include <functional>

#include "base/result.h"
#include "install/fs_ops.h"

namespace talvo::install {

// The rename of a seed; the seam a test uses to make one fail.
using RenameEntry = std::function<Status(const std::filesystem::path& from, const std::filesystem::path& to)>;

// Copies payload "jre" into install root / "jre" through "jre.bundle-staged",
// with the old home parked in "jre.bundle-rollback" until the swap is done.
// false without a payload directory (empty `payloadRoot`). Errors:
// "bundled Java runtime is incomplete", "create runtime install directory:
// %w", "stage bundled Java runtime: %w", "staged bundled Java runtime is
// incomplete", "inspect Java runtime target: %w", "prepare Java runtime
// rollback: %w", "install bundled Java runtime: %w" (the old home is back
// under "jre" then). The caller holds the runtime lock.
Result<bool> seedBundledJREFrom(const std::filesystem::path& payloadRoot, const std::filesystem::path& installRoot,
                                const RenameEntry& rename = renameEntry);

// seedBundledJREFrom the payload beside the running executable.
Result<bool> seedBundledJRE(const std::filesystem::path& installRoot);

}  // namespace talvo::install
