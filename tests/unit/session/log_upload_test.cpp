/*
 * Tests the chunked client-log upload against a scripted fake service plugged in through
 * UploadSeams. The fake's send records each LogChunk and returns a scripted ChunkOutcome, and its
 * wait records each backoff gap instead of sleeping. The fixture writes the log file and calls
 * uploadClientLogChunks. The tests then check chunk numbering and the shared upload id, the retry
 * limit and its gaps, refusal of a wrong acknowledgement, an empty or missing file, and a file
 * that shrinks during the upload.
 */
#include "session/log_upload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/app/temp_home.h"

namespace talvo::session {
namespace {

using talvo::testing::TempHome;
using talvo::testing::writeFile;

// A scripted services side: answers in order, and what each attempt sent.
struct FakeService {
  // Answers are picked by the attempt's position in sent, not by chunk index, so each retry of the
  // same chunk takes the next scripted entry.
  std::vector<ChunkOutcome> answers;  // used up in order; then every chunk is accepted
  std::vector<LogChunk> sent;
  std::vector<std::chrono::milliseconds> gaps;

  UploadSeams seams() {
    UploadSeams seams;
    // Every attempt is recorded before it is answered, retries included. The default answer
    // acknowledges the chunk's own index and marks only the last chunk (index + 1 == total) as
    // complete, with a link only then.
    seams.send = [this](const LogChunk& chunk) -> ChunkOutcome {
      sent.push_back(chunk);
      if (sent.size() <= answers.size()) return answers[sent.size() - 1];
      bool last = chunk.index + 1 == chunk.total;
      return clientLogChunkResponse{true, last, chunk.index, last ? "https://talvo.test/logs/x" : ""};
    };
    // Stands in for the real pause, so the tests run at once while the backoff schedule can still
    // be checked.
    seams.wait = [this](std::chrono::milliseconds gap) { gaps.push_back(gap); };
    return seams;
  }
};

// Builds a failed outcome; retryable decides whether the uploader sends the same chunk again.
retryableClientLogUploadError failure(const char* text, bool retryable) { return {Error(text), retryable}; }

class LogUpload : public ::testing::Test {
 protected:
  Result<std::string> upload(FakeService& service) {
    return uploadClientLogChunks("https://api/chunk", path, "client-log.txt", "tok", service.seams());
  }
  TempHome home;
  std::filesystem::path path = home.dir() / "session-latest.txt";
};

TEST_F(LogUpload, ChunkCountFollowsTheSize) {
  struct Case {
    int64_t size;
    int64_t chunks;
  };
  // Boundary sizes: exactly one or two chunk sizes stay at 1 or 2 chunks, and one byte more adds a
  // chunk, so total is size divided by kLogChunkBytes, rounded up; 2 * kLogChunkBytes + 1 gives 3.
  for (const Case& c :
       {Case{1, 1}, Case{kLogChunkBytes, 1}, Case{2 * kLogChunkBytes, 2}, Case{2 * kLogChunkBytes + 1, 3}}) {
    writeFile(path, std::string(static_cast<size_t>(c.size), 'l'));
    FakeService service;
    auto link = upload(service);
    ASSERT_TRUE(link.ok()) << link.message();
    EXPECT_EQ(*link, "https://talvo.test/logs/x");
    ASSERT_EQ(static_cast<int64_t>(service.sent.size()), c.chunks) << c.size;
    for (int64_t i = 0; i < c.chunks; ++i) {
      EXPECT_EQ(service.sent[i].index, i);
      EXPECT_EQ(service.sent[i].total, c.chunks);
      EXPECT_EQ(service.sent[i].fileSize, c.size);
      EXPECT_EQ(service.sent[i].uploadId, service.sent[0].uploadId);
    }
    // One upload id serves every chunk, and it is 32 lowercase hex characters.
    EXPECT_EQ(service.sent[0].uploadId.size(), 32u);
    EXPECT_EQ(service.sent[0].uploadId.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST_F(LogUpload, RetriesOnlyWhatMayPassAndStopsAtThreeAttempts) {
  writeFile(path, std::string(10, 'l'));
  struct Case {
    std::vector<ChunkOutcome> answers;
    size_t attempts;
    std::vector<std::chrono::milliseconds> gaps;
    const char* error;  // null: the upload succeeds
  };
  using std::chrono::milliseconds;
  for (const Case& c : {
           // Retryable failures are retried after 250 ms and then 500 ms, and the third attempt is
           // the last, so three 503s fail naming the chunk 1-based ("1 of 1"). A non-retryable
           // error stops at once with no wait. A completed answer without a link, or a last chunk
           // the server did not finalize, also fails after one attempt.
           Case{{failure("HTTP 503", true), failure("HTTP 503", true)},
                3,
                {milliseconds(250), milliseconds(500)},
                nullptr},
           Case{{failure("HTTP 503", true), failure("HTTP 503", true), failure("HTTP 503", true)},
                3,
                {milliseconds(250), milliseconds(500)},
                "client-log chunk 1 of 1: HTTP 503"},
           Case{{failure("bad request", false)}, 1, {}, "client-log chunk 1 of 1: bad request"},
           Case{{clientLogChunkResponse{true, true, 0, ""}}, 1, {}, "client-log upload completed without a URL"},
           Case{{clientLogChunkResponse{true, false, 0, ""}}, 1, {}, "server did not finalize the client-log upload"},
       }) {
    FakeService service;
    service.answers = c.answers;
    auto link = upload(service);
    EXPECT_EQ(service.sent.size(), c.attempts);
    EXPECT_EQ(service.gaps, c.gaps);
    if (c.error == nullptr) {
      EXPECT_TRUE(link.ok());
    } else {
      ASSERT_FALSE(link.ok());
      EXPECT_EQ(link.message(), c.error);
    }
  }
}

TEST_F(LogUpload, AWrongAcknowledgementStopsTheUpload) {
  writeFile(path, std::string(kLogChunkBytes + 1, 'l'));
  FakeService service;
  // The file needs two chunks. The first answer acknowledges index 1 while chunk 0 was sent, and
  // the uploader stops instead of going on.
  service.answers = {clientLogChunkResponse{true, false, 1, ""}};
  auto link = upload(service);
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.message(), "server acknowledged chunk 1 while uploading chunk 0");
}

TEST_F(LogUpload, EmptyOrMissingFileIsRefused) {
  FakeService service;
  // With no file, the error starts with the open-failure prefix. An empty file gives
  // kNoLogContent. Neither case sends a chunk.
  EXPECT_EQ(upload(service).message().rfind("could not open client log: ", 0), 0u);
  writeFile(path, "");
  EXPECT_EQ(upload(service).message(), kNoLogContent);
  EXPECT_TRUE(service.sent.empty());
}

TEST_F(LogUpload, AFileThatShrankIsNotRetried) {
  writeFile(path, std::string(kLogChunkBytes + 10, 'l'));
  UploadSeams seams;
  int attempts = 0;
  // After chunk 0 is sent, the file is cut to 5 bytes, so the bytes chunk 1 needs are gone. The
  // real postClientLogChunk notices this while reading, and that failure is not retried, so
  // attempts stay at 2.
  seams.send = [&](const LogChunk& chunk) -> ChunkOutcome {
    ++attempts;
    if (chunk.index == 0) {
      std::filesystem::resize_file(chunk.path, 5);
      return clientLogChunkResponse{true, false, 0, ""};
    }
    return postClientLogChunk(chunk);  // reads the chunk before anything is sent
  };
  seams.wait = [](std::chrono::milliseconds) {};
  auto link = uploadClientLogChunks("https://api.invalid/chunk", path, "f", "tok", seams);
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.message(), "client-log chunk 2 of 2: client log changed while it was being uploaded");
  EXPECT_EQ(attempts, 2);
}

}  // namespace
}  // namespace talvo::session
