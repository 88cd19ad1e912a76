// Uploading the client log to the services in 2 MiB chunks, each a
// multipart form, with up to three attempts a chunk. Only the chunk being
// sent is held in memory; it is read straight from the file at its offset.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "base/json.h"
#include "base/result.h"

namespace talvo::session {

inline constexpr int64_t kLogChunkBytes = 2097152;
inline constexpr int kChunkAttempts = 3;
inline constexpr std::chrono::milliseconds kFirstRetryGap{250};  // doubled after every failed attempt
inline constexpr std::chrono::seconds kChunkTimeout{90};
inline constexpr const char kNoLogContent[] = "no log content — try launching the game first";

// The services' answer to one chunk.
struct clientLogChunkResponse {
  bool Success = false;     // "success"
  bool Complete = false;    // "complete"
  int64_t ChunkIndex = -1;  // "chunkIndex"
  std::string URL;          // "url"
};
void from_json(const Json& json, clientLogChunkResponse& response);

// A chunk that failed, and whether another attempt may succeed.
struct retryableClientLogUploadError {
  Error error;
  bool retryable;
};

// What one chunk of an upload is: its bytes' place in the file and the
// upload it belongs to.
struct LogChunk {
  std::string url;  // the upload endpoint
  std::filesystem::path path;
  int fd = -1;  // the client log, open for reading; borrowed
  int64_t index = 0;
  int64_t total = 0;
  int64_t fileSize = 0;
  std::string uploadId;
  std::string fileName;
  std::string token;
};

using ChunkOutcome = std::variant<clientLogChunkResponse, retryableClientLogUploadError>;

// Sends one chunk (postClientLogChunk) through the launcher's transport:
// a transport failure, a status of 429 or 500 and above, an unreadable or
// undecodable answer are retryable; other error statuses, an answer with
// "success" false and a file shorter than the chunk are not.
ChunkOutcome postClientLogChunk(const LogChunk& chunk);

// Seams for tests: how a chunk is sent and how the gap between attempts is
// waited out.
struct UploadSeams {
  std::function<ChunkOutcome(const LogChunk&)> send = postClientLogChunk;
  std::function<void(std::chrono::milliseconds)> wait;  // empty: sleep on this thread
};

// The whole upload of `path` (its size when it is opened; later growth is not
// sent), as `fileName`, with a fresh upload id. Returns the shareable link.
// Blocks the calling thread for the whole upload. Any thread.
Result<std::string> uploadClientLogChunks(const std::string& url, const std::filesystem::path& path,
                                          const std::string& fileName, const std::string& token,
                                          const UploadSeams& seams = {});

}  // namespace talvo::session
