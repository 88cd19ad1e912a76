/*
 * Uploads the client log in chunks. uploadClientLogChunks opens the file once, fixes its size,
 * draws a random upload id, then sends chunk indexes from 0 upward through seams.send, retrying
 * with doubling waits. postClientLogChunk reads its byte range from the shared descriptor with
 * readAt, posts it as a multipart form and marks a failure as retryable or not. The services end
 * the loop by answering complete with a URL. An acknowledgement of the wrong index, or running out
 * of chunks, is an error.
 */
#include "session/log_upload.h"

#include <fcntl.h>

#include <thread>

#include "base/random.h"
#include "base/unique_fd.h"
#include "service/request_headers.h"
#include "service/response_error.h"
#include "service/talvo_transport.h"
#include "session/file_info.h"
#include "session/log_tail.h"

namespace talvo::session {
namespace {

// These are the largest answer bodies accepted, for success and for error statuses.
constexpr int64_t kAnswerLimit = 1048576;
constexpr int64_t kErrorAnswerLimit = 65536;

// Two lowercase hex digits per byte, so 16 random bytes give a 32-character upload id.
std::string hexOf(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
  }
  return out;
}

retryableClientLogUploadError retryable(Error error) { return {std::move(error), true}; }
retryableClientLogUploadError notRetryable(Error error) { return {std::move(error), false}; }

}  // namespace

void from_json(const Json& json, clientLogChunkResponse& response) {
  // A non-object answer throws a JSON type_error, which the caller's catch treats as undecodable.
  // Missing keys keep their defaults, so a missing "success" counts as a rejection.
  if (!json.is_object()) throw Json::type_error::create(302, "answer is not an object", &json);
  response.Success = json.value("success", false);
  response.Complete = json.value("complete", false);
  response.ChunkIndex = json.value("chunkIndex", int64_t{-1});
  response.URL = json.value("url", std::string());
}

ChunkOutcome postClientLogChunk(const LogChunk& chunk) {
  // Example: fileSize 5242880, index 2 gives start 4194304 and length min(2097152, 1048576) =
  // 1048576.
  int64_t start = chunk.index * kLogChunkBytes;
  int64_t length = std::min(kLogChunkBytes, chunk.fileSize - start);
  auto bytes = readAt(chunk.fd, start, length);
  if (!bytes) return notRetryable(bytes.error().wrap("could not read client log"));
  // Fewer bytes than measured means the file shrank during the upload; another attempt would read
  // the same short range.
  if (static_cast<int64_t>(bytes->size()) < length) {
    return notRetryable(Error("client log changed while it was being uploaded"));
  }

  service::HttpRequest request;
  request.method = "POST";
  request.url = chunk.url;
  request.headers =
      service::standardRequestHeaders(service::kAcceptJson, false, service::currentIdentity(), chunk.token);
  request.form = {
      {"chunk", "chunk_" + std::to_string(chunk.index), "application/octet-stream", std::move(*bytes)},
      {"chunkIndex", "", "", std::to_string(chunk.index)},
      {"totalChunks", "", "", std::to_string(chunk.total)},
      {"uploadId", "", "", chunk.uploadId},
      {"filename", "", "", chunk.fileName},
      {"fileSize", "", "", std::to_string(chunk.fileSize)},
  };
  request.timeout = kChunkTimeout;
  request.bodyLimit = kAnswerLimit;
  request.errorBodyLimit = kErrorAnswerLimit;

  auto response = service::talvoTransport().RoundTrip(request);
  if (!response) return retryable(response.error());
  if (response->status >= 400) {
    Error error = service::launcherAPIResponseError(response->status, response->body, response->readError, chunk.token);
    // Rate limiting (429) and server errors (500 and above) may pass on a later attempt; other
    // statuses such as 401 are final.
    bool again = response->status == 429 || response->status >= 500;
    return retryableClientLogUploadError{error, again};
  }
  if (response->readError) return retryable(*response->readError);
  clientLogChunkResponse answer;
  try {
    answer = Json::parse(response->body).get<clientLogChunkResponse>();
  } catch (const Json::exception& bad) {
    return retryable(Error(std::string("decode chunk answer: ") + bad.what()));
  }
  if (!answer.Success) return notRetryable(Error("server rejected the client-log chunk"));
  return answer;
}

Result<std::string> uploadClientLogChunks(const std::string& url, const std::filesystem::path& path,
                                          const std::string& fileName, const std::string& token,
                                          const UploadSeams& seams) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return Error("could not open client log: " + errnoText());
  auto info = statDescriptor(fd.get(), path);
  if (!info) return info.error().wrap("could not inspect client log");
  if (info->directory || info->size < 1) return Error(kNoLogContent);

  auto random = randomBytes(16);
  if (!random) return Error("could not initialize client-log upload: no random source");

  LogChunk chunk;
  chunk.url = url;
  chunk.path = path;
  chunk.fd = fd.get();
  chunk.fileSize = info->size;
  // Rounds up. Example: 2097152 bytes gives 1 chunk, and 2097153 bytes gives 2.
  chunk.total = (info->size - 1) / kLogChunkBytes + 1;
  chunk.uploadId = hexOf(*random);
  chunk.fileName = fileName;
  chunk.token = token;

  auto wait = seams.wait ? seams.wait : [](std::chrono::milliseconds gap) { std::this_thread::sleep_for(gap); };
  for (chunk.index = 0; chunk.index < chunk.total; ++chunk.index) {
    // The gap restarts for each chunk: 250 ms before the second attempt, then 500 ms before the
    // third.
    std::chrono::milliseconds gap = kFirstRetryGap;
    ChunkOutcome outcome = seams.send(chunk);
    // The loop stops early on success or on a failure that is not retryable, so at most
    // kChunkAttempts sends are made.
    for (int attempt = 1; attempt < kChunkAttempts; ++attempt) {
      auto* failed = std::get_if<retryableClientLogUploadError>(&outcome);
      if (failed == nullptr || !failed->retryable) break;
      wait(gap);
      gap *= 2;
      outcome = seams.send(chunk);
    }
    if (auto* failed = std::get_if<retryableClientLogUploadError>(&outcome)) {
      // The chunk number is reported counting from 1.
      return failed->error.wrap("client-log chunk " + std::to_string(chunk.index + 1) + " of " +
                                std::to_string(chunk.total));
    }
    const auto& answer = std::get<clientLogChunkResponse>(outcome);
    // The services may declare the upload complete on any chunk; their URL is then the result.
    if (answer.Complete) {
      if (answer.URL.empty()) return Error("client-log upload completed without a URL");
      return answer.URL;
    }
    // The acknowledged index must match the chunk just sent, or the upload stops.
    if (answer.ChunkIndex != chunk.index) {
      return Error("server acknowledged chunk " + std::to_string(answer.ChunkIndex) + " while uploading chunk " +
                   std::to_string(chunk.index));
    }
  }
  // Every chunk was accepted, but none of the answers said complete.
  return Error("server did not finalize the client-log upload");
}

}  // namespace talvo::session
