// The crash relay: after the client exits with a code other than 0 the
// player gets a notification, and a signed-in player's crash report (exit
// code, run time, log tail, the fatal-error file's head) goes to the
// services. Everything in the report passes through the support redaction
// first.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvo::session {

inline constexpr int64_t kCrashTailBytes = 16384;
inline constexpr int64_t kLauncherTailBytes = 4096;
inline constexpr const char kCrashToastTitle[] = "Talvo client exited unexpectedly";

struct CrashRelay {
  std::filesystem::path installRoot;
  std::filesystem::path launcherLog;
  std::string url;                             // the API origin followed by "/api/launcher/crash-relay"
  std::function<std::string()> token;          // the bearer token; empty when nobody is signed in
  std::function<std::string()> clientVersion;  // the installed client's version; empty when none
  std::function<void(const std::string& title, const std::string& body)> notify;
  // The request; by default postJSONWithLimit with 15 seconds and 1 MiB.
  std::function<Status(const std::string& url, const Json& body, const std::string& token)> post;
};

// "Exit code N. Support bundle is preparing in the launcher." Pure.
std::string crashToastBody(int exitCode);

struct CrashRelayBody {
  std::string clientVersion;
  int64_t durationMs = 0;
  int exitCode = 0;
  std::string hsErrPath;
  std::string hsErrTail;
  std::string tail;
};
// The body; its keys' sorted order is the order the services expect. Pure.
Json crashRelayJson(const CrashRelayBody& body);

// The last `limit` bytes of the launcher log, from the first line start
// when the window does not begin at the file's start; empty on any error.
std::string launcherLogTail(const std::filesystem::path& launcherLog, int64_t limit);

// reportJVMCrash: starts the notification on a task of its own, then, with
// a token, builds, redacts and posts the report on the calling thread and
// logs the outcome. Nothing is retried. Blocks; call it on a task of its own.
void reportJVMCrash(const CrashRelay& relay, int exitCode, std::chrono::system_clock::time_point started);

}  // namespace talvo::session
