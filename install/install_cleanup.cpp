/*
 * Finds leftovers in the install root, labels them and deletes them. collectCleanupTargets lists
 * the root, sorts the entries by file name, classifies each one through cleanupRuleFor and labels
 * the matches through cleanupTarget. cleanupInstallDir tries the runtime lock without waiting and
 * passes the result down as runtimeBusy, so entries a runtime install owns are skipped while
 * someone else holds the lock. When it does get the lock, the unique_lock keeps it until every
 * removal is done.
 */
#include "install/install_cleanup.h"

#include <algorithm>
#include <mutex>
#include <system_error>

#include "install/fs_ops.h"
#include "install/runtime_lock.h"

namespace talvo::install {
namespace {

// True when the name ends with at least one of the endings; an empty list gives false.
bool endsWithAny(std::string_view name, std::initializer_list<std::string_view> endings) {
  return std::any_of(endings.begin(), endings.end(), [&](std::string_view e) { return name.ends_with(e); });
}

// The two rules that match files a runtime install writes; these are the ones skipped when
// runtimeBusy is set.
bool ownedByRuntimeInstall(CleanupRule rule) {
  return rule == CleanupRule::OrphanRuntime || rule == CleanupRule::RuntimeArchive;
}

}  // namespace

std::optional<CleanupRule> cleanupRuleFor(std::string_view name, bool isDirectory) {
  // Shorter names return before any rule is tried, but ".tmp" has exactly 4 characters and still
  // reaches the file rules.
  if (name.size() < 4) return std::nullopt;
  if (isDirectory) {
    // The "-jre" part may appear anywhere in the name, so "jdk-17-jre" and "jdk-17.0.2-jre-x" both
    // match.
    if (name.starts_with("jdk-") && name.find("-jre") != std::string_view::npos) return CleanupRule::OrphanRuntime;
    return std::nullopt;
  }
  // This is tested before Transient, so "jre-1.zip" is an archive, while "jre-1.zip.tmp" does not
  // end in ".zip" and falls to Transient.
  if (name.starts_with("jre-") && name.ends_with(".zip")) return CleanupRule::RuntimeArchive;
  if (endsWithAny(name, {".bak", ".tmp", ".download"})) return CleanupRule::Transient;
  // The current client "Talvo.jar" starts with neither versioned prefix, so it is never matched
  // here.
  if (name.ends_with(".jar") &&
      (name.starts_with("Talvo-v") || name.starts_with("OSHarrowfell-v") || name == "OSHarrowfell.jar")) {
    return CleanupRule::OldClient;
  }
  return std::nullopt;
}

CleanupTarget cleanupTarget(const std::filesystem::path& path, CleanupRule rule) {
  std::string name = path.filename().string();
  switch (rule) {
    case CleanupRule::OrphanRuntime:
      // Only this target sets isDir, so only orphan runtime directories go through remove_all.
      return {path, name + "/ (orphan JRE)", true};
    case CleanupRule::RuntimeArchive:
      return {path, name + " (JRE install zip)", false};
    case CleanupRule::Transient:
      return {path, name, false};
    case CleanupRule::OldClient:
      return {path, name + " (old versioned JAR)", false};
  }
  // Reached only when the rule holds a value outside the enumerators; the label is then the bare
  // name.
  return {path, name, false};
}

std::vector<CleanupTarget> collectCleanupTargets(const std::filesystem::path& installRoot, bool runtimeBusy) {
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code error;
  // Listing stops at the first error, and an error part-way through throws away even the entries
  // already gathered.
  for (std::filesystem::directory_iterator it(installRoot, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(*it);
  }
  if (error) return {};
  // Byte-wise name order makes the removal order and the progress sequence the same on every run.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });

  std::vector<CleanupTarget> targets;
  for (const auto& entry : entries) {
    // This one error code serves both queries. A failed is_directory simply reads as false, so the
    // entry is treated as a file, and the code is never inspected.
    std::error_code kindError;
    // A link is an entry of its own, never the directory it points at.
    bool isDirectory = entry.is_directory(kindError) && !entry.is_symlink(kindError);
    std::optional<CleanupRule> rule = cleanupRuleFor(entry.path().filename().string(), isDirectory);
    // Entries with no rule are skipped, and so are runtime-owned ones while another holder has the
    // lock.
    if (!rule || (runtimeBusy && ownedByRuntimeInstall(*rule))) continue;
    targets.push_back(cleanupTarget(entry.path(), *rule));
  }
  return targets;
}

int cleanupInstallDir(const std::filesystem::path& installRoot, const ProgressSink& sink) {
  report(sink, "cleanup", "Scanning install directory", 0);
  // try_to_lock never waits. When it succeeds, the lock stays held until the function returns,
  // which covers every removal.
  std::unique_lock runtime(runtimeLock(), std::try_to_lock);
  std::vector<CleanupTarget> targets = collectCleanupTargets(installRoot, !runtime.owns_lock());
  int count = static_cast<int>(targets.size());
  for (int j = 0; j < count; ++j) {
    const CleanupTarget& target = targets[static_cast<size_t>(j)];
    // count is at least 1 inside the loop, so the division is safe. With 4 targets this reports 0,
    // 25, 50 and 75; 100 is never sent from here.
    report(sink, "cleanup", "Removing " + target.name, j * 100 / count);
    // Removal errors are discarded, so the returned count includes targets that could not be
    // removed.
    std::error_code ignored;
    if (target.isDir) {
      std::filesystem::remove_all(target.path, ignored);
    } else {
      std::filesystem::remove(target.path, ignored);
    }
  }
  return count;
}

}  // namespace talvo::install
