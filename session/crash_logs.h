// The crash files the Java runtime and the client leave behind: the fatal
// error files "hs_err_pid<N>.log", the compiler replay files
// "replay_pid<N>.log" and the previous session's log. Every call scans
// afresh; nothing is cached. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvo::session {

struct CrashLogSummary {
  std::string Path;                                // "path": also its identity for reading it
  std::string Name;                                // "name"
  int64_t PID = 0;                                 // "pid": 0 for the previous session's log
  int64_t Size = 0;                                // "size"
  std::string ModifiedAt;                          // "modified_at": UTC, RFC 3339 with the fraction
  std::string Kind;                                // "kind": "hs_err", "replay" or "session_previous"
  std::chrono::system_clock::time_point modified;  // what the list is sorted by; not sent
};
void to_json(Json& json, const CrashLogSummary& summary);

struct CrashLogContent {
  CrashLogSummary summary;
  std::string Content;     // "content": at most kCrashLogBytes
  bool Truncated = false;  // "truncated": the file is longer
};
void to_json(Json& json, const CrashLogContent& content);

inline constexpr int64_t kCrashLogBytes = 1048576;
inline constexpr int64_t kHsErrSnippetBytes = 32768;

// What a crash file's name says: its kind and process id; nothing for a
// name that isn't one ("^(hs_err_pid|replay_pid)(\d+)\.log$"). Pure.
struct CrashFileName {
  std::string kind;
  int64_t pid;
};
std::optional<CrashFileName> parseCrashFileName(const std::string& name);

// The install root and its "logs" directory, empty and repeated entries
// dropped.
std::vector<std::filesystem::path> crashLogScanDirs(const std::filesystem::path& installRoot);

// Every crash file in the scan directories and the previous session's log,
// newest first by modification time (equal times keep scan order). Symbolic
// links are not followed: a link is neither listed nor read through.
// Directories that can't be listed contribute nothing.
std::vector<CrashLogSummary> scanCrashLogs(const std::filesystem::path& installRoot);

// The first kCrashLogBytes of a file the current scan lists; any other path
// is refused ("crash log not in allowlist: PATH").
Result<CrashLogContent> getCrashLog(const std::filesystem::path& installRoot, const std::string& path);

// The newest fatal-error file's path and its first kHsErrSnippetBytes; two
// empty strings when there is none or it can't be read.
struct HsErrSnippet {
  std::string path;
  std::string text;
};
HsErrSnippet findHsErrSnippet(const std::filesystem::path& installRoot);

}  // namespace talvo::session
