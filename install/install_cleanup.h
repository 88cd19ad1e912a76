// Clean-up of the install root: leftovers of earlier versions and of
// interrupted downloads (orphaned runtime directories and archives,
// temporary and backup files, old versioned client archives).
//
// The clean-up and a runtime install may run at the same time (they are
// separate rows of the preparation flow), and the runtime's transient files,
// its archive "jre-….zip" and its unpacked "jdk-…-jre" directory, match the
// clean-up's rules while the install is producing them. So the clean-up
// tries the runtime lock without waiting: when it gets it, it holds it until
// it is done and no install can start meanwhile; when an install holds it,
// those files belong to that install and the clean-up leaves them alone
// (they are not counted). Files an install leaves behind after it failed are
// removed by the next clean-up. Waiting for the lock instead would hold the
// clean-up row for the length of a runtime download.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/progress.h"

namespace talvo::install {

struct CleanupTarget {
  std::filesystem::path path;
  std::string name;  // the label shown in progress
  bool isDir = false;
};

enum class CleanupRule {
  OrphanRuntime,   // directory "jdk-…-jre…"
  RuntimeArchive,  // file "jre-….zip"
  Transient,       // file "….bak", "….tmp", "….download"
  OldClient,       // file "Talvo-v….jar", "OSHarrowfell-v….jar", "OSHarrowfell.jar"
};

// The first rule that matches an install-root entry, or none (names shorter
// than 4 characters never match; the file rules never match directories).
// Pure.
std::optional<CleanupRule> cleanupRuleFor(std::string_view name, bool isDirectory);

// The target for `path` under `rule`, with its label. Pure.
CleanupTarget cleanupTarget(const std::filesystem::path& path, CleanupRule rule);

// The targets among the install root's entries, in name order. With
// `runtimeBusy` the runtime's own files (the first two rules) stay.
std::vector<CleanupTarget> collectCleanupTargets(const std::filesystem::path& installRoot, bool runtimeBusy);

// Removes the targets and returns how many there were (not how many could
// be removed: failures are skipped silently). Never fails; an unreadable
// install root has no targets. Progress, with a sink: "cleanup", "Scanning
// install directory", 0, then "Removing LABEL" at j × 100 ÷ n per target.
int cleanupInstallDir(const std::filesystem::path& installRoot, const ProgressSink& sink);

}  // namespace talvo::install
