// Finding the game client's log among the files it may write, and the
// snapshot record that the log viewer, the crash relay and the support
// report read it through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "session/file_info.h"
#include "session/log_tail.h"

namespace talvo::session {

// One read of the client log or the launcher log. All keys are always
// written.
struct ClientLogSnapshot {
  std::string Path;        // "path": empty when there is no file
  std::string Source;      // "source": the candidate's source name or "launcher.log"
  std::string Content;     // "content"
  int64_t Size = 0;        // "size"
  std::string ModifiedAt;  // "modified_at": UTC, RFC 3339 with the fraction
  int64_t FromOffset = 0;  // "from_offset"
  int64_t ToOffset = 0;    // "to_offset"
  bool FullReset = false;  // "full_reset"
};

void to_json(Json& json, const ClientLogSnapshot& snapshot);

// Path, source, size and time of `info`, nothing read yet.
ClientLogSnapshot describeLog(const std::filesystem::path& path, const std::string& source, const FileInfo& info);
// The same filled in from a read.
ClientLogSnapshot snapshotOf(const std::filesystem::path& path, const std::string& source, FileTail tail);

inline constexpr const char kLatestSessionLog[] = "session-latest.txt";
inline constexpr const char kPreviousSessionLog[] = "session-previous.txt";

struct clientLogCandidate {
  std::filesystem::path path;
  std::string source;
  FileInfo info;  // filled in by findClientLog
};

// The places the client writes its log, in order: logs/session-latest.txt,
// logs/session-previous.txt, client.log, logs/latest.txt (all under
// `installRoot`).
std::vector<clientLogCandidate> clientLogCandidates(const std::filesystem::path& installRoot);

// The client log: among the candidates that exist and are not directories,
// "session-latest.txt" whenever present, else the newest. None: nullopt.
std::optional<clientLogCandidate> findClientLog(const std::filesystem::path& installRoot);

// The tail readers of the crash relay and the support report use.
inline constexpr int64_t kDefaultClientTailBytes = 65536;
inline constexpr int64_t kMaxClientTailBytes = 262144;

// The last `maximum` bytes of the client log, beginning at a line start
// (full reset). `maximum` below 1 means kDefaultClientTailBytes, above
// kMaxClientTailBytes it is cut to that. No client log: an empty snapshot.
// A failed read: path, source, size and time but no content. Any thread.
ClientLogSnapshot readClientLogTail(const std::filesystem::path& installRoot, int64_t maximum);

}  // namespace talvo::session
