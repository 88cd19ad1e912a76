/*
 * Builds and sends the crash report after a client exit. reportJVMCrash starts the notification as
 * a detached task. Then, only when the token callback returns a non-empty token, it gathers the
 * client log tail (or the launcher log tail when that is empty), the newest hs_err head and the
 * run time. It redacts those texts with the token and posts them through relay.post, or through
 * postJSONWithLimit when no post function is set.
 */
#include "session/crash_relay.h"

#include "app/config/launcher_log.h"
#include "base/detached_task.h"
#include "service/request_operations.h"
#include "session/client_log.h"
#include "session/crash_logs.h"
#include "session/log_tail.h"
#include "support/redact_support.h"

namespace talvo::session {

std::string crashToastBody(int exitCode) {
  return "Exit code " + std::to_string(exitCode) + ". Support bundle is preparing in the launcher.";
}

Json crashRelayJson(const CrashRelayBody& body) {
  Json json;
  json["client_version"] = body.clientVersion;
  json["duration_ms"] = body.durationMs;
  json["exit_code"] = body.exitCode;
  json["hs_err_path"] = body.hsErrPath;
  json["hs_err_tail"] = body.hsErrTail;
  json["tail"] = body.tail;
  return json;
}

std::string launcherLogTail(const std::filesystem::path& launcherLog, int64_t limit) {
  auto tail = tailFileFrom(launcherLog, 0, limit);
  if (!tail) return {};
  return std::move(tail->content);
}

void reportJVMCrash(const CrashRelay& relay, int exitCode, std::chrono::system_clock::time_point started) {
  if (relay.notify) {
    Status shown =
        startDetachedTask([notify = relay.notify, body = crashToastBody(exitCode)] { notify(kCrashToastTitle, body); });
    if (!shown) logLine("crash-relay: notification: " + shown.message());
  }
  std::string token = relay.token ? relay.token() : std::string();
  if (token.empty()) return;

  CrashRelayBody body;
  body.tail = readClientLogTail(relay.installRoot, kCrashTailBytes).Content;
  // The fallback happens whenever the client tail has no content: no client log was found, its
  // read failed, or the log is empty.
  if (body.tail.empty()) body.tail = launcherLogTail(relay.launcherLog, kLauncherTailBytes);
  HsErrSnippet snippet = findHsErrSnippet(relay.installRoot);
  body.clientVersion = relay.clientVersion ? relay.clientVersion() : std::string();
  body.exitCode = exitCode;
  // Measured on the system clock, so a clock change during the run shifts this figure.
  body.durationMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - started).count();
  // Command lines and home paths in these texts name the user and may hold
  // secrets; the same redaction as support reports applies.
  body.tail = support::redactSupport(body.tail, token);
  body.hsErrPath = support::redactSupport(snippet.path, token);
  body.hsErrTail = support::redactSupport(snippet.text, token);

  Json json = crashRelayJson(body);
  // A failure is only logged; the report is not kept or sent again.
  Status sent = relay.post
                    ? relay.post(relay.url, json, token)
                    : service::postJSONWithLimit(relay.url, json, token, std::chrono::seconds(15), service::kMiB);
  if (!sent) {
    logLine("crash-relay post failed: " + sent.message());
    return;
  }
  logLine("crash-relay: submitted (exit=" + std::to_string(exitCode) + ")");
}

}  // namespace talvo::session
