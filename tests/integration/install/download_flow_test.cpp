// The download routine against the services emulator through libcurl:
// progress, redirects, size and digest checks, and servers that misbehave.
#include "install/download_flow.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "base/unique_fd.h"
#include "install/file_digest.h"
#include "install/file_digest_memo.h"
#include "install/flow_progress.h"
#include "tests/integration/install/runtime_archive_facts.h"
#include "tests/integration/service/emulator_control.h"

namespace talvo::install {
namespace {

using Clock = std::chrono::steady_clock;
using testing::archiveFacts;
using testing::Emission;
using testing::kArchivePath;
using testing::kArchiveUrl;
using testing::readFile;
using testing::TempDir;

// 64 KiB: how far past the signed size a download may write before it stops.
constexpr int64_t kBuffer = 64 * 1024;
// The limit of the unprotected downloads below: well above the archive.
constexpr int64_t kLimit = 512LL * 1024 * 1024;

// Upper-cases the digest to show the comparison ignores letter case.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class DownloadFlow : public testing::EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    ASSERT_GT(archiveFacts().size, 0);
    // Clears faults and counters so request counts start from zero in each test.
    emulator.reset();
  }
  // The stall time set by setDownloadStallTime outlives the test, so TearDown puts back 60 s after
  // a test lowers it.
  void TearDown() override { setDownloadStallTime(std::chrono::seconds(60)); }

  ProgressSink recorder() {
    // Records each emission with its time, for the throttle check.
    return [this](const std::string& t, const std::string& d, int p) {
      seen.push_back({t, d, p});
      seenAt.push_back(Clock::now());
    };
  }
  int requests() { return emulator.stats()["requests"].get<int>(); }

  TempDir dir;
  std::vector<Emission> seen;
  std::vector<Clock::time_point> seenAt;
};

TEST_F(DownloadFlow, StreamsToDiskWithThrottledProgressAndOneFinalEmission) {
  // Six pieces 200 ms apart: several emissions, each more than 150 ms after the last.
  emulator.fault({{"path", kArchivePath}, {"slow", {{"chunks", 6}, {"chunkDelayMs", 200}}}});
  // Size 0 and an empty digest make an unprotected download bounded by kLimit. The ?t=1 query must
  // reach the server unchanged.
  Status done =
      downloadFlow(kArchiveUrl + "?t=1", dir / "a.zip", "Downloading Java runtime", 0, "", kLimit, recorder());
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(dir / "a.zip")), archiveFacts().size);

  ASSERT_GE(seen.size(), 4u);
  for (const Emission& e : seen) EXPECT_EQ(e.title, "Downloading Java runtime");
  // The last emission is skipped because the final 100% may come sooner. 145 ms instead of 150
  // leaves room for timer slack.
  for (size_t i = 1; i + 1 < seen.size(); ++i) {
    EXPECT_GE(seen[i].pct, seen[i - 1].pct);
    EXPECT_GT(seenAt[i] - seenAt[i - 1], std::chrono::milliseconds(145)) << "emission " << i;
  }
  EXPECT_LT(seen.front().pct, 100);
  EXPECT_EQ(seen.back().pct, 100);
  // The final detail is the text for the full size out of the full size.
  EXPECT_EQ(seen.back().detail, flowProgressText(archiveFacts().size, archiveFacts().size).detail);

  Json recorded = emulator.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0]["path"], kArchivePath + "?t=1");
  EXPECT_EQ(recorded[0]["headers"]["user-agent"], "Talvo-Launcher-Next/3.10");
  EXPECT_EQ(recorded[0]["headers"]["x-talvo-client-release"], "1");
}

TEST_F(DownloadFlow, ProtectedDownloadPassesWithTheSignedSizeAndDigestInAnyCase) {
  // An upper-case digest is accepted, so the comparison ignores case.
  Status done = downloadFlow(kArchiveUrl, dir / "a.zip", "Downloading protected client", archiveFacts().size,
                             upper(archiveFacts().sha256), 0, recorder());
  ASSERT_TRUE(done.ok()) << done.message();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().pct, 100);
}

// A protected download is hashed on its way to disk: the digest it checked
// is the file's own, and it stays known for the checks that follow (so they
// don't read the file again) only while the file is unchanged.
TEST_F(DownloadFlow, ProtectedDownloadIsHashedOnItsWayToDisk) {
  // Forgets any digest remembered earlier so the check below sees only this download.
  clientDigestMemo().forget();
  Status done = downloadFlow(kArchiveUrl, dir / "c.zip", "Downloading protected client", archiveFacts().size,
                             archiveFacts().sha256, 0, nullptr);
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(fileSHA256(dir / "c.zip").value(), archiveFacts().sha256);
  // After a passed check, the memo holds the digest for this path.
  EXPECT_EQ(clientDigestMemo().known(dir / "c.zip"), archiveFacts().sha256);

  // One byte changed afterwards, size and mtime as they were.
  struct stat before {};
  ASSERT_EQ(::stat((dir / "c.zip").c_str(), &before), 0);
  {
    UniqueFd fd(::open((dir / "c.zip").c_str(), O_RDWR | O_CLOEXEC));
    char byte = 0;
    ASSERT_EQ(::pread(fd.get(), &byte, 1, before.st_size / 2), 1);
    byte = static_cast<char>(byte ^ 0x01);
    ASSERT_EQ(::pwrite(fd.get(), &byte, 1, before.st_size / 2), 1);
    // Puts back the old access and modification times, so only the content differs from what was
    // downloaded.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd.get(), times), 0);
  }
  // Even with the same size and mtime, the flipped byte means the memo must not report the digest.
  EXPECT_FALSE(clientDigestMemo().known(dir / "c.zip")) << "a change after the download must be read again";

  // Only what passed its check is remembered; unprotected downloads never.
  emulator.fault({{"path", kArchivePath}, {"tamper", true}});
  ASSERT_FALSE(downloadFlow(kArchiveUrl, dir / "t.zip", "Downloading protected client", archiveFacts().size,
                            archiveFacts().sha256, 0, nullptr)
                   .ok());
  EXPECT_FALSE(clientDigestMemo().known(dir / "t.zip"));
  // An unprotected download that succeeds is still not remembered.
  ASSERT_TRUE(downloadFlow(kArchiveUrl, dir / "u.zip", "Downloading Java runtime", 0, "", kLimit, nullptr).ok());
  EXPECT_FALSE(clientDigestMemo().known(dir / "u.zip"));
}

TEST_F(DownloadFlow, ProtectedDownloadRefusesARedirectWithoutFollowingOrWriting) {
  // Pre-filled so the test can show the refused download never wrote the destination.
  testing::writeFile(dir / "a.zip", "previous");
  emulator.fault({{"path", kArchivePath}, {"redirect", kArchivePath + "?moved=1"}});
  Status done = downloadFlow(kArchiveUrl, dir / "a.zip", "Downloading protected client", archiveFacts().size,
                             archiveFacts().sha256, 0, recorder());
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.message(), "protected artifact redirects are not permitted");
  EXPECT_EQ(readFile(dir / "a.zip"), "previous");
  // Only the first request was made: the redirect target was never fetched.
  EXPECT_EQ(requests(), 1) << "the redirect's target must not be fetched";
  EXPECT_TRUE(seen.empty());
}

TEST_F(DownloadFlow, UnprotectedDownloadFollowsRedirects) {
  emulator.fault({{"path", kArchivePath}, {"redirect", kArchivePath + "?moved=1"}, {"redirectStatus", 307}});
  Status done = downloadFlow(kArchiveUrl, dir / "a.zip", "Downloading Java runtime", 0, "", kLimit, nullptr);
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(dir / "a.zip")), archiveFacts().size);
  // Two requests: the original and its redirect target.
  EXPECT_EQ(requests(), 2);
}

TEST_F(DownloadFlow, ProtectedDownloadFailuresTable) {
  const int64_t size = archiveFacts().size;
  const std::string sha = archiveFacts().sha256;
  struct Case {
    const char* what;
    Json fault;  // null: none
    int64_t size;
    std::string sha256;
    std::string error;
    int requests;
  };
  const std::vector<Case> cases = {
      {"announced size is not the signed one", nullptr, size + 1, sha,
       "downloaded artifact size mismatch: got " + std::to_string(size) + " bytes, want " + std::to_string(size + 1),
       1},
      {"tampered", {{"path", kArchivePath}, {"tamper", true}}, size, sha, "downloaded artifact SHA-256 mismatch", 1},
      {"digest of something else", nullptr, size, std::string(64, 'a'), "downloaded artifact SHA-256 mismatch", 1},
      {"metadata without a size", nullptr, 0, sha, "release metadata is missing a valid size", 0},
      {"metadata with a short digest", nullptr, size, "abc", "release metadata is missing a valid SHA-256", 0},
  };
  for (const Case& c : cases) {
    // Each case starts without faults and with the request count at zero.
    emulator.reset();
    if (!c.fault.is_null()) emulator.fault(c.fault);
    Status done =
        downloadFlow(kArchiveUrl, dir / "p.zip", "Downloading protected client", c.size, c.sha256, 0, nullptr);
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_EQ(done.message(), c.error) << c.what;
    EXPECT_EQ(requests(), c.requests) << c.what;
  }
}

TEST_F(DownloadFlow, EndlessAnswerStopsRightAfterTheSignedSize) {
  const int64_t size = archiveFacts().size;
  struct Case {
    const char* what;
    Json fault;
    int64_t signedSize;
  };
  const std::vector<Case> cases = {
      {"endless after the real bytes", {{"path", kArchivePath}, {"endless", true}}, size},
      {"announced and sent oversized", {{"path", kArchivePath}, {"oversized", 64 * 1024 * 1024}}, 100000},
  };
  for (const Case& c : cases) {
    emulator.reset();
    emulator.fault(c.fault);
    Status done = downloadFlow(kArchiveUrl, dir / "e.zip", "Downloading protected client", c.signedSize,
                               archiveFacts().sha256, 0, nullptr);
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_EQ(done.message(), "downloaded artifact size mismatch: got more than " + std::to_string(c.signedSize) +
                                  " bytes, want " + std::to_string(c.signedSize))
        << c.what;
    auto written = static_cast<int64_t>(std::filesystem::file_size(dir / "e.zip"));
    // At most the signed size plus one buffer is written: for 100000 that is 165536 bytes.
    EXPECT_LE(written, c.signedSize + kBuffer) << c.what;
  }
}

TEST_F(DownloadFlow, UnprotectedDownloadStopsAtItsLimit) {
  const int64_t size = archiveFacts().size;
  struct Case {
    const char* what;
    Json fault;
    int64_t limit;
    bool touchesDestination;  // false: refused at the announced length
  };
  const std::vector<Case> cases = {
      {"the real archive, one byte over", nullptr, size - 1, false},
      {"announced and sent oversized", {{"path", kArchivePath}, {"oversized", 64 * 1024 * 1024}}, 100000, false},
      {"endless, no length announced", {{"path", kArchivePath}, {"endless", true}}, size, true},
  };
  for (const Case& c : cases) {
    emulator.reset();
    if (!c.fault.is_null()) emulator.fault(c.fault);
    // Removed before each case so the exists check reflects this case alone.
    std::filesystem::remove(dir / "l.zip");
    Status done = downloadFlow(kArchiveUrl, dir / "l.zip", "Downloading Java runtime", 0, "", c.limit, nullptr);
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_EQ(done.message(), "download exceeds its limit of " + std::to_string(c.limit) + " bytes") << c.what;
    if (c.touchesDestination) {
      EXPECT_LE(static_cast<int64_t>(std::filesystem::file_size(dir / "l.zip")), c.limit) << c.what;
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir / "l.zip")) << c.what;
    }
  }
  // Unprotected with a limit of 0 is refused outright.
  Status unlimited = downloadFlow(kArchiveUrl, dir / "l.zip", "Downloading Java runtime", 0, "", 0, nullptr);
  ASSERT_FALSE(unlimited.ok());
  EXPECT_EQ(unlimited.message(), "download has no size limit");
}

// A redirect may move a download to another https address, never to clear
// text: the http address is not even connected to.
TEST_F(DownloadFlow, RedirectsAreFollowedOnlyToHttps) {
  const std::string apiHost = std::string(build::kApiOrigin).substr(std::string("https://").size());
  emulator.fault({{"path", kArchivePath}, {"redirect", kArchivePath + "?moved=1"}});
  Status moved = downloadFlow(kArchiveUrl, dir / "r.zip", "Downloading Java runtime", 0, "", kLimit, nullptr);
  ASSERT_TRUE(moved.ok()) << moved.message();
  EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(dir / "r.zip")), archiveFacts().size);

  for (const std::string& location :
       {"http://" + apiHost + ":443" + kArchivePath, "http://" + apiHost + kArchivePath}) {
    emulator.reset();
    emulator.fault({{"path", kArchivePath}, {"redirect", location}});
    Status done = downloadFlow(kArchiveUrl, dir / "h.zip", "Downloading Java runtime", 0, "", kLimit, nullptr);
    ASSERT_FALSE(done.ok()) << location;
    EXPECT_TRUE(done.message().starts_with("download: ")) << done.message();
    EXPECT_NE(done.message().find("http"), std::string::npos) << done.message();
    // One connection: the http address was never connected to.
    EXPECT_EQ(emulator.stats()["connections"], 1) << location << ": only the https request was made";
    EXPECT_FALSE(std::filesystem::exists(dir / "h.zip")) << location;
  }
}

TEST_F(DownloadFlow, CutOffTransferFailsWithoutAFinalEmissionAndKeepsThePartialFile) {
  for (Json fault :
       {Json{{"path", kArchivePath}, {"truncate", true}}, Json{{"path", kArchivePath}, {"drop", "mid-body"}}}) {
    for (bool guarded : {false, true}) {
      SCOPED_TRACE(guarded ? "protected" : "unprotected");
      emulator.reset();
      emulator.fault(fault);
      seen.clear();
      // The memo is forgotten so the known check reflects only this attempt.
      clientDigestMemo().forget();
      // A short protected download fails before its digest is ever compared.
      Status done =
          guarded ? downloadFlow(kArchiveUrl, dir / "t.zip", "Downloading protected client", archiveFacts().size,
                                 archiveFacts().sha256, 0, recorder())
                  : downloadFlow(kArchiveUrl, dir / "t.zip", "Downloading Java runtime", 0, "", kLimit, recorder());
      ASSERT_FALSE(done.ok()) << fault.dump();
      // A "download: " prefix marks failures before the answer began, as the stall cases show.
      // Here the body had started.
      EXPECT_FALSE(done.message().starts_with("download: ")) << done.message() << " (the answer had begun)";
      EXPECT_LT(static_cast<int64_t>(std::filesystem::file_size(dir / "t.zip")), archiveFacts().size);
      // No emission reaches 100 for a cut-off transfer.
      for (const Emission& e : seen) EXPECT_LT(e.pct, 100) << fault.dump();
      EXPECT_FALSE(clientDigestMemo().known(dir / "t.zip"));
    }
  }
}

TEST_F(DownloadFlow, StalledTransferFailsAfterTheStallTime) {
  // 2 s stall time, well below the 30 s gaps below.
  setDownloadStallTime(std::chrono::seconds(2));
  struct Case {
    const char* what;
    Json slow;
    const char* prefix;
  };
  const std::vector<Case> cases = {
      {"after the headers", {{"chunks", 2}, {"chunkDelayMs", 30000}}, ""},
      {"before the headers", {{"delayMs", 30000}}, "download: "},
  };
  for (const Case& c : cases) {
    emulator.reset();
    emulator.fault({{"path", kArchivePath}, {"slow", c.slow}});
    auto start = Clock::now();
    Status done = downloadFlow(kArchiveUrl, dir / "s.zip", "Downloading Java runtime", 0, "", kLimit, nullptr);
    auto took = Clock::now() - start;
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_TRUE(done.message().starts_with(c.prefix)) << done.message();
    EXPECT_NE(done.message().find("too slow"), std::string::npos) << done.message();
    // The server's next bytes were 30 s away: the stall limit ended it, not the server.
    EXPECT_LT(took, std::chrono::seconds(20)) << c.what;
  }
}

TEST_F(DownloadFlow, ErrorAnswersAreReadBoundedAndNeverTouchTheDestination) {
  struct Case {
    Json fault;
    std::string url;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{{"path", kArchivePath}, {"status", 503}, {"body", {{"error", "down"}}}}, kArchiveUrl, "server returned 503"},
      {{{"path", kArchivePath}, {"status", 500}, {"bodyBytes", 10 * 1024 * 1024}},
       kArchiveUrl,
       "server returned 500: response body exceeds 65536 bytes"},
      {nullptr, std::string(build::kApiOrigin) + "/runtimes/jre-plan9-x64.zip", "server returned 404"},
  };
  for (const Case& c : cases) {
    emulator.reset();
    if (!c.fault.is_null()) emulator.fault(c.fault);
    testing::writeFile(dir / "keep.zip", "previous");
    Status done = downloadFlow(c.url, dir / "keep.zip", "Downloading Java runtime", 0, "", kLimit, recorder());
    ASSERT_FALSE(done.ok()) << c.error;
    EXPECT_EQ(done.message(), c.error);
    EXPECT_EQ(readFile(dir / "keep.zip"), "previous");
  }
  // Error answers emit no progress in any case.
  EXPECT_TRUE(seen.empty());
}

TEST_F(DownloadFlow, RequestsThatCannotBeMadeOrSent) {
  // A malformed URL fails while building the request, before anything is sent.
  Status bad = downloadFlow("not a url", dir / "x", "label", 0, "", kLimit, nullptr);
  ASSERT_FALSE(bad.ok());
  EXPECT_TRUE(bad.message().starts_with("build request: ")) << bad.message();
  // A failed connection gets the "download: " prefix and creates no file.
  Status refused = downloadFlow("https://127.0.0.1:1/x", dir / "x", "label", 0, "", kLimit, nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.message().starts_with("download: ")) << refused.message();
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

}  // namespace
}  // namespace talvo::install
