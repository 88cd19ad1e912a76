/*
 * Serves the page's log calls. Each method locates its file again on every call (findClientLog
 * under installRoot(), or logPath() for the launcher log), reads it through the tail helpers and
 * wraps the bytes with snapshotOf. The shell context and the sign-in token are fetched through the
 * callbacks at call time. A client log that can't be found yields an empty snapshot, not an error.
 * boundMethods exposes the ten methods by name.
 */
#include "session/log_area.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "app/config/atomic_file.h"
#include "app/config/launcher_log.h"
#include "base/paths.h"
#include "base/text.h"

namespace talvo::session {
namespace {

constexpr const char kLauncherSource[] = "launcher.log";

}  // namespace

// CR and LF become spaces so the message can't add lines to the log; it is then trimmed and cut.
// Example: "  boom\r\n" gives "frontend bootstrap failed: boom".
std::string frontendErrorLine(const std::string& message) {
  std::string flat = message;
  for (char& c : flat) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  std::string kept(trimSpace(flat));
  if (kept.size() > kFrontendErrorBytes) kept.resize(kFrontendErrorBytes);
  if (kept.empty()) kept = "unknown startup error";
  return "frontend bootstrap failed: " + kept;
}

// localtime_r rather than localtime, since methods run on worker tasks; the 15-character stamp
// fits the 32-byte buffer.
std::string localFileStamp(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

Result<ClientLogSnapshot> LogArea::GetClientLogTail(int64_t maximum) {
  ClientLogSnapshot snapshot = readClientLogTail(installRoot(), maximum);
  // A found, non-empty log with no content is taken as a failed read.
  if (!snapshot.Path.empty() && snapshot.Size > 0 && snapshot.Content.empty()) {
    return Error("could not read client log at " + snapshot.Path);
  }
  return snapshot;
}

Result<ClientLogSnapshot> LogArea::GetClientLogDelta(std::string path, int64_t offset, int64_t maximum) {
  auto log = findClientLog(installRoot());
  if (!log) return ClientLogSnapshot{};
  // Another file than the caller followed always starts with a full read.
  if (!path.empty() && path != log->path.string()) offset = 0;
  auto tail = tailFileFrom(log->path, offset, maximum);
  if (!tail) return tail.error().wrap("could not read client log at " + log->path.string());
  return snapshotOf(log->path, log->source, std::move(*tail));
}

Result<ClientLogSnapshot> LogArea::GetClientLogFull() {
  auto log = findClientLog(installRoot());
  if (!log) return ClientLogSnapshot{};
  auto whole = readWholeFileEnd(log->path);
  if (!whole) return whole.error().wrap("could not read client log at " + log->path.string());
  return snapshotOf(log->path, log->source, std::move(*whole));
}

Result<ClientLogSnapshot> LogArea::GetLauncherLogDelta(int64_t offset, int64_t maximum) {
  std::filesystem::path path = logPath();
  auto info = statFile(path);
  // A missing file or a directory gives an empty snapshot here; stat errors are not reported,
  // unlike GetLauncherLogFull.
  if (!info || info->directory) return ClientLogSnapshot{};
  auto tail = tailFileFrom(path, offset, maximum);
  if (!tail) return tail.error().wrap("could not read launcher log");
  return snapshotOf(path, kLauncherSource, std::move(*tail));
}

Result<ClientLogSnapshot> LogArea::GetLauncherLogFull() {
  std::filesystem::path path = logPath();
  std::error_code missing;
  // Only a confirmed absence returns empty; if the existence check itself failed, statFile runs
  // and its error is returned.
  if (!std::filesystem::exists(path, missing) && !missing) return ClientLogSnapshot{};
  auto info = statFile(path);
  if (!info) return info.error().wrap("could not stat launcher log");
  if (info->directory) return ClientLogSnapshot{};
  auto whole = readWholeFileEnd(path);
  if (!whole) return whole.error().wrap("could not read launcher log");
  return snapshotOf(path, kLauncherSource, std::move(*whole));
}

Result<std::string> LogArea::SaveLogTail(std::string text) {
  // A null context, or a missing callback, means there is nothing to open a dialog on.
  shell::ShellContext* ctx = context_ ? context_() : nullptr;
  if (ctx == nullptr) return Error("no context");
  shell::SaveDialogOptions options;
  options.title = "Export client logs";
  options.defaultFilename = "talvo-client-logs-" + localFileStamp(std::chrono::system_clock::now()) + ".txt";
  options.filters = {{"Text files (*.txt)", "*.txt"}};
  auto chosen = ctx->saveFileDialog(options);
  if (!chosen) return chosen.error();
  // The outer Result carries dialog errors; an empty optional inside means the user cancelled,
  // answered with "".
  if (!chosen->has_value()) return std::string();
  const std::string& target = **chosen;
  if (Status written = writeLauncherFile(target, text); !written) return written.error();
  // An exported log is for the user to share, not a private launcher file.
  if (::chmod(target.c_str(), 0644) != 0) return Error("chmod " + target + ": " + std::strerror(errno));
  return target;
}

Result<std::string> LogArea::UploadClientLog() {
  // Sign-in is checked before anything touches the file or the network.
  std::string token = token_ ? token_() : std::string();
  if (token.empty()) return Error("not signed in — log in first");
  auto log = findClientLog(installRoot());
  // An absent or empty log is refused before any request is made.
  if (!log || log->info.size == 0) return Error(kNoLogContent);
  std::string fileName = "client-log-" + localFileStamp(std::chrono::system_clock::now()) + ".txt";
  auto link = uploadClientLogChunks(uploadUrl_, log->path, fileName, token, seams_);
  if (!link) return link.error();
  logLine("client log uploaded: " + *link);
  return link;
}

void LogArea::LogFrontendError(std::string message) { logLine(frontendErrorLine(message)); }

std::vector<CrashLogSummary> LogArea::ListCrashLogs() { return scanCrashLogs(installRoot()); }

Result<CrashLogContent> LogArea::GetCrashLog(std::string path) { return getCrashLog(installRoot(), path); }

shell::MethodTable LogArea::boundMethods() {
  shell::MethodBinder<LogArea> bind(*this);
  return {
      bind("GetClientLogDelta", &LogArea::GetClientLogDelta),
      bind("GetClientLogFull", &LogArea::GetClientLogFull),
      bind("GetClientLogTail", &LogArea::GetClientLogTail),
      bind("GetCrashLog", &LogArea::GetCrashLog),
      bind("GetLauncherLogDelta", &LogArea::GetLauncherLogDelta),
      bind("GetLauncherLogFull", &LogArea::GetLauncherLogFull),
      bind("ListCrashLogs", &LogArea::ListCrashLogs),
      bind("LogFrontendError", &LogArea::LogFrontendError),
      bind("SaveLogTail", &LogArea::SaveLogTail),
      bind("UploadClientLog", &LogArea::UploadClientLog),
  };
}

}  // namespace talvo::session
