// The client-log upload through the launcher's transport against the
// services emulator: multipart chunks the emulator reassembles (its digest
// must match the file's), retries on 503 with their gaps, and no retry on
// 400.
#include "session/log_upload.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "service/launcher_fetch.h"
#include "service/request_operations.h"
#include "tests/integration/service/emulator_control.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::session {
namespace {

using std::chrono::milliseconds;

// Hex-encodes the SHA-256 digest in lowercase, high nibble first, so a byte 0xa7 becomes "a7" and
// the 32-byte digest becomes a 64-character string, the form compared with the emulator's "sha256"
// field.
std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
  }
  return out;
}

class LogUploadEmulator : public testing::EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    Json login = {{"email", "player@talvo.test"}, {"password", "player-demo-pass"}};
    // Signs in at the launcher API and keeps the returned token, which every chunk upload sends;
    // the answer is capped at 1 << 20 bytes (1 MiB) and ten seconds, and a failed sign-in stops
    // the test here rather than as a later chunk refusal.
    auto answer = service::postJSONWithLimit<Json>(service::launcherAPIBase() + "/login", login, "",
                                                   milliseconds(10000), 1 << 20);
    ASSERT_TRUE(answer.ok()) << answer.message();
    token_ = (*answer)["token"].get<std::string>();
  }

  // Uploads `bytes` as the client log; the gaps waited between attempts
  // are recorded, not slept.
  Result<std::string> upload(const std::string& bytes) {
    // Each call overwrites the same file, so one fixture can upload several logs in turn.
    talvo::testing::writeFile(path_, bytes);
    UploadSeams seams;
    // The wait seam appends each requested gap instead of sleeping, so retries run at once and the
    // tests can compare the exact backoff schedule.
    seams.wait = [this](milliseconds gap) { gaps_.push_back(gap); };
    return uploadClientLogChunks(url_, path_, "client-log-20261216-120000.txt", token_, seams);
  }

  size_t chunkRequests() {
    size_t count = 0;
    // The comparison yields a bool that adds 0 or 1; the request log accumulates across uploads,
    // so callers compare counts taken before and after.
    for (const auto& request : emulator.requests()) count += request["path"] == "/api/launcher/log-upload/chunk";
    return count;
  }

  talvo::testing::TempHome home_;
  std::filesystem::path path_ = home_.dir() / "session-latest.txt";
  std::string url_ = service::launcherAPIBase() + "/log-upload/chunk";
  std::string token_;
  std::vector<milliseconds> gaps_;
};

TEST_F(LogUploadEmulator, ChunksAreReassembledToTheSameBytes) {
  // Exactly 4 MiB and one byte more: the expected counts, 2 and 3, pin the chunk boundary, where
  // an exact multiple adds no empty trailing chunk and one extra byte opens a new one.
  for (int64_t size : {4 * 1048576L, 4 * 1048576L + 1}) {
    // Clears the emulator's finished uploads so each size finds exactly one; the request log is
    // not cleared, hence the before count.
    emulator.call("DELETE", "/log-uploads");
    std::string bytes(static_cast<size_t>(size), '\0');
    // Bytes cycle through 0..250 (for i = 2, 262 % 251 = 11); since 251 is prime it never divides
    // a power-of-two offset, so chunks differ and a swapped or repeated chunk would change the
    // digest.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131) % 251);
    size_t before = chunkRequests();
    auto link = upload(bytes);
    ASSERT_TRUE(link.ok()) << link.message();
    Json uploads = emulator.call("GET", "/log-uploads")["uploads"];
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(*link, uploads[0]["url"]);
    // The emulator hashes what it reassembled, so matching the local digest shows that chunk order
    // and content survived.
    EXPECT_EQ(uploads[0]["sha256"], sha256Hex(bytes));
    EXPECT_EQ(uploads[0]["filename"], "client-log-20261216-120000.txt");
    int64_t chunks = size == 4 * 1048576L ? 2 : 3;
    EXPECT_EQ(uploads[0]["total_chunks"], chunks);
    EXPECT_EQ(chunkRequests() - before, static_cast<size_t>(chunks));
  }
  // No upload here met a busy answer, so no wait was ever requested.
  EXPECT_TRUE(gaps_.empty());
}

TEST_F(LogUploadEmulator, RetriesBusyAnswersAndStopsAtARefusal) {
  // The first two chunk requests get 503; the third reaches the emulator's normal handler.
  emulator.fault({{"path", "/api/launcher/log-upload/chunk"}, {"status", 503}, {"times", 2}});
  auto link = upload("one line\n");
  ASSERT_TRUE(link.ok()) << link.message();
  EXPECT_EQ(chunkRequests(), 3u);
  // Two busy answers give two waits, the second double the first: 250 ms, then 500 ms.
  EXPECT_EQ(gaps_, (std::vector<milliseconds>{milliseconds(250), milliseconds(500)}));

  gaps_.clear();
  // A 400 ends the upload at once: the count moves from 3 to 4, no gap is recorded, and the
  // message joins the chunk position with the services' "error".
  emulator.fault({{"path", "/api/launcher/log-upload/chunk"}, {"status", 400}, {"body", {{"error", "chunk refused"}}}});
  auto refused = upload("one line\n");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "client-log chunk 1 of 1: chunk refused");
  EXPECT_EQ(chunkRequests(), 4u);
  EXPECT_TRUE(gaps_.empty());

  // A 200 whose body says success is false is also a rejection, with a fixed message, and is
  // likewise sent once (the count moves from 4 to 5).
  emulator.fault({{"path", "/api/launcher/log-upload/chunk"}, {"status", 200}, {"body", {{"success", false}}}});
  EXPECT_EQ(upload("x\n").message(), "client-log chunk 1 of 1: server rejected the client-log chunk");
  EXPECT_EQ(chunkRequests(), 5u);
}

}  // namespace
}  // namespace talvo::session
