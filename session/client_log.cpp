/*
 * Locates the client log among a fixed list of candidate files and turns either a stat or a tail
 * read of it into a ClientLogSnapshot. readClientLogTail clamps the byte limit, asks findClientLog
 * for the file and reads from offset 0 through tailFileFrom. When that read fails it falls back to
 * describeLog, so the snapshot still carries the file's path, source, size and time, but no
 * content. findClientLog fills each candidate's FileInfo from statFile, which follows links here.
 */
#include "session/client_log.h"

#include <algorithm>

#include "base/time_format.h"

namespace talvo::session {

void to_json(Json& json, const ClientLogSnapshot& snapshot) {
  json =
      Json{{"path", snapshot.Path},          {"source", snapshot.Source},          {"content", snapshot.Content},
           {"size", snapshot.Size},          {"modified_at", snapshot.ModifiedAt}, {"from_offset", snapshot.FromOffset},
           {"to_offset", snapshot.ToOffset}, {"full_reset", snapshot.FullReset}};
}

ClientLogSnapshot describeLog(const std::filesystem::path& path, const std::string& source, const FileInfo& info) {
  ClientLogSnapshot snapshot;
  snapshot.Path = path.string();
  snapshot.Source = source;
  snapshot.Size = info.size;
  snapshot.ModifiedAt = rfc3339NanoUtc(info.modified);
  return snapshot;
}

// The tail is taken by value so its content can be moved into the snapshot rather than copied.
ClientLogSnapshot snapshotOf(const std::filesystem::path& path, const std::string& source, FileTail tail) {
  ClientLogSnapshot snapshot;
  snapshot.Path = path.string();
  snapshot.Source = source;
  snapshot.Content = std::move(tail.content);
  snapshot.Size = tail.size;
  snapshot.ModifiedAt = rfc3339NanoUtc(tail.modified);
  snapshot.FromOffset = tail.fromOffset;
  snapshot.ToOffset = tail.toOffset;
  snapshot.FullReset = tail.fullReset;
  return snapshot;
}

std::vector<clientLogCandidate> clientLogCandidates(const std::filesystem::path& installRoot) {
  std::filesystem::path logs = installRoot / "logs";
  return {
      {logs / kLatestSessionLog, kLatestSessionLog, {}},
      {logs / kPreviousSessionLog, kPreviousSessionLog, {}},
      {installRoot / "client.log", "client.log", {}},
      {logs / "latest.txt", "latest.txt", {}},
  };
}

std::optional<clientLogCandidate> findClientLog(const std::filesystem::path& installRoot) {
  if (installRoot.empty()) return std::nullopt;
  std::vector<clientLogCandidate> present;
  for (auto& candidate : clientLogCandidates(installRoot)) {
    auto info = statFile(candidate.path);
    if (!info || info->directory) continue;
    candidate.info = *info;
    present.push_back(std::move(candidate));
  }
  if (present.empty()) return std::nullopt;
  // session-latest.txt sorts first whatever its time, and the rest go newest first, with
  // stable_sort keeping list order among equal times. Example: if client.log is newer than
  // session-previous.txt it comes before it, yet a present session-latest.txt still wins.
  std::stable_sort(present.begin(), present.end(), [](const clientLogCandidate& a, const clientLogCandidate& b) {
    bool aLatest = a.source == kLatestSessionLog;
    bool bLatest = b.source == kLatestSessionLog;
    if (aLatest != bLatest) return aLatest;
    return a.info.modified > b.info.modified;
  });
  return present.front();
}

ClientLogSnapshot readClientLogTail(const std::filesystem::path& installRoot, int64_t maximum) {
  // Zero or a negative value means the default of 65536 bytes; anything above 262144 is then cut,
  // so 1000000 becomes 262144.
  if (maximum < 1) maximum = kDefaultClientTailBytes;
  maximum = std::min(maximum, kMaxClientTailBytes);
  auto log = findClientLog(installRoot);
  if (!log) return {};
  auto tail = tailFileFrom(log->path, 0, maximum);
  // The size and time come from findClientLog's stat, taken before the failed read, not from a
  // fresh one.
  if (!tail) return describeLog(log->path, log->source, log->info);
  return snapshotOf(log->path, log->source, std::move(*tail));
}

}  // namespace talvo::session
