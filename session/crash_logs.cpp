/*
 * Lists crash files from the install root and its logs directory, plus the previous session's log,
 * and reads the head of one of them. scanCrashLogs runs scanDirectory over crashLogScanDirs,
 * keeping only names parseCrashFileName accepts and only regular files as lstat sees them, then
 * sorts by the stored time point. getCrashLog and findHsErrSnippet both scan afresh and read
 * through readHead, so a path is read only when the current scan lists it.
 */
#include "session/crash_logs.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <memory>

#include "base/time_format.h"
#include "base/unique_fd.h"
#include "session/client_log.h"
#include "session/file_info.h"
#include "session/log_tail.h"

namespace talvo::session {
namespace {

// At most 18 decimal digits stays below 10^18, well under the signed 64-bit maximum of about
// 9.22e18, so the digit loop in parseCrashFileName cannot overflow.
constexpr size_t kMaxPidDigits = 18;  // fits a signed 64-bit value

void scanDirectory(const std::filesystem::path& dir, std::vector<CrashLogSummary>& out) {
  // The unique_ptr closes the directory stream on every exit from the loop; a failed opendir gives
  // a null pointer and an early return.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
  if (!listing) return;
  while (dirent* entry = ::readdir(listing.get())) {
    std::string name = entry->d_name;
    auto parsed = parseCrashFileName(name);
    if (!parsed) continue;
    std::filesystem::path path = dir / name;
    auto info = statFile(path, Links::doNotFollow);
    // With Links::doNotFollow a symbolic link reports as not regular, so it is skipped rather than
    // listed.
    if (!info || !info->regular) continue;
    out.push_back(
        {path.string(), name, parsed->pid, info->size, rfc3339NanoUtc(info->modified), parsed->kind, info->modified});
  }
}

// The first `limit` bytes of a file, and whether it holds more; the file is
// opened without following a link at its name.
Result<std::pair<std::string, bool>> readHead(const std::string& path, int64_t limit) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return Error(errnoText());
  // One byte more than the limit is asked for, so a file of exactly `limit` bytes is not called
  // longer. Example: with limit 4, a 5-byte file yields 5 bytes, is flagged longer and is cut back
  // to 4.
  auto bytes = readAt(fd.get(), 0, limit + 1);
  if (!bytes) return bytes.error();
  bool longer = static_cast<int64_t>(bytes->size()) > limit;
  if (longer) bytes->resize(static_cast<size_t>(limit));
  return std::make_pair(std::move(*bytes), longer);
}

}  // namespace

void to_json(Json& json, const CrashLogSummary& summary) {
  json = Json{{"path", summary.Path},
              {"name", summary.Name},
              {"pid", summary.PID},
              {"size", summary.Size},
              {"modified_at", summary.ModifiedAt},
              {"kind", summary.Kind}};
}

void to_json(Json& json, const CrashLogContent& content) {
  to_json(json, content.summary);
  json["content"] = content.Content;
  json["truncated"] = content.Truncated;
}

std::optional<CrashFileName> parseCrashFileName(const std::string& name) {
  static constexpr std::string_view kHsErr = "hs_err_pid";
  static constexpr std::string_view kReplay = "replay_pid";
  static constexpr std::string_view kSuffix = ".log";
  std::string_view rest = name;
  std::string kind;
  if (rest.starts_with(kHsErr)) {
    kind = "hs_err";
    rest.remove_prefix(kHsErr.size());
  } else if (rest.starts_with(kReplay)) {
    kind = "replay";
    rest.remove_prefix(kReplay.size());
  } else {
    return std::nullopt;
  }
  if (!rest.ends_with(kSuffix)) return std::nullopt;
  rest.remove_suffix(kSuffix.size());
  // Refuses a name with no digits, such as "hs_err_pid.log", and one with more than 18 digits.
  if (rest.empty() || rest.size() > kMaxPidDigits) return std::nullopt;
  int64_t pid = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return CrashFileName{kind, pid};
}

std::vector<std::filesystem::path> crashLogScanDirs(const std::filesystem::path& installRoot) {
  std::vector<std::filesystem::path> dirs;
  // An empty root makes both entries empty, so they are skipped and the list is empty; the find
  // drops the second entry if it equals the first.
  for (const auto& dir : {installRoot, installRoot.empty() ? installRoot : installRoot / "logs"}) {
    if (dir.empty() || std::find(dirs.begin(), dirs.end(), dir) != dirs.end()) continue;
    dirs.push_back(dir);
  }
  return dirs;
}

std::vector<CrashLogSummary> scanCrashLogs(const std::filesystem::path& installRoot) {
  std::vector<CrashLogSummary> found;
  for (const auto& dir : crashLogScanDirs(installRoot)) scanDirectory(dir, found);
  if (!installRoot.empty()) {
    std::filesystem::path previous = installRoot / "logs" / kPreviousSessionLog;
    auto info = statFile(previous, Links::doNotFollow);
    if (info && info->regular) {
      // This entry gets PID 0 and the kind "session_previous"; its name is not one
      // parseCrashFileName would accept.
      found.push_back({previous.string(), kPreviousSessionLog, 0, info->size, rfc3339NanoUtc(info->modified),
                       "session_previous", info->modified});
    }
  }
  // By the time itself: the text drops trailing zeros of the fraction, so it
  // does not sort in time order.
  std::stable_sort(found.begin(), found.end(),
                   [](const CrashLogSummary& a, const CrashLogSummary& b) { return a.modified > b.modified; });
  return found;
}

Result<CrashLogContent> getCrashLog(const std::filesystem::path& installRoot, const std::string& path) {
  if (path.empty()) return Error("crash log path is empty");
  auto listed = scanCrashLogs(installRoot);
  // The match is on the exact path text, so an equivalent path spelled differently is refused.
  auto match = std::find_if(listed.begin(), listed.end(), [&](const CrashLogSummary& s) { return s.Path == path; });
  if (match == listed.end()) return Error("crash log not in allowlist: " + path);
  // The open uses O_NOFOLLOW, so if a link has replaced the listed file since the scan, the open
  // fails instead of reading through it.
  auto head = readHead(path, kCrashLogBytes);
  if (!head) return head.error().wrap("read failed");
  return CrashLogContent{*match, std::move(head->first), head->second};
}

HsErrSnippet findHsErrSnippet(const std::filesystem::path& installRoot) {
  for (const auto& summary : scanCrashLogs(installRoot)) {  // newest first
    if (summary.Kind != "hs_err") continue;
    auto head = readHead(summary.Path, kHsErrSnippetBytes);
    // A failed read of the newest hs_err file yields empty strings; older hs_err files are not
    // tried.
    if (!head) return {};
    return {summary.Path, std::move(head->first)};
  }
  return {};
}

}  // namespace talvo::session
