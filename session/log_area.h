// The log area: the page's access to the client's and the launcher's logs
// (incremental deltas, whole files, export, upload), the crash files, and
// the front end's start-up failures. App owns one LogArea and merges its
// table; every method runs on the calling worker task and opens the files
// afresh, without locks (the client and the launcher keep writing).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "session/client_log.h"
#include "session/crash_logs.h"
#include "session/log_upload.h"
#include "shell/binding.h"
#include "shell/shell_context.h"

namespace talvo::session {

inline constexpr size_t kFrontendErrorBytes = 2048;

// "frontend bootstrap failed: " and the message on one line, trimmed, at
// most kFrontendErrorBytes of it ("unknown startup error" when nothing is
// left). Pure.
std::string frontendErrorLine(const std::string& message);

// "yyyyMMdd-HHmmss" in local time.
std::string localFileStamp(std::chrono::system_clock::time_point when);

class LogArea {
 public:
  using ContextSource = std::function<shell::ShellContext*()>;
  using TokenSource = std::function<std::string()>;
  // `uploadUrl`: the API origin followed by "/api/launcher/log-upload/chunk".
  LogArea(ContextSource context, TokenSource token, std::string uploadUrl, UploadSeams seams = {})
      : context_(std::move(context)),
        token_(std::move(token)),
        uploadUrl_(std::move(uploadUrl)),
        seams_(std::move(seams)) {}
  LogArea(const LogArea&) = delete;
  LogArea& operator=(const LogArea&) = delete;

  Result<ClientLogSnapshot> GetClientLogTail(int64_t maximum);
  Result<ClientLogSnapshot> GetClientLogDelta(std::string path, int64_t offset, int64_t maximum);
  Result<ClientLogSnapshot> GetClientLogFull();
  Result<ClientLogSnapshot> GetLauncherLogDelta(int64_t offset, int64_t maximum);
  Result<ClientLogSnapshot> GetLauncherLogFull();
  // The chosen path, or "" when the dialog was cancelled.
  Result<std::string> SaveLogTail(std::string text);
  Result<std::string> UploadClientLog();
  void LogFrontendError(std::string message);
  std::vector<CrashLogSummary> ListCrashLogs();
  Result<CrashLogContent> GetCrashLog(std::string path);

  shell::MethodTable boundMethods();

 private:
  ContextSource context_;
  TokenSource token_;
  std::string uploadUrl_;
  UploadSeams seams_;
};

}  // namespace talvo::session
