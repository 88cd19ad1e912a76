/*
 * Drives runPreparationFlow with fakes for every preparation step and checks, row by row, the
 * exact emissions a window receives, plus the log lines written for failures. The rows run side by
 * side, and the client row waits for the fetched document while the others go on; one test holds
 * the document back with a promise to watch this. succeedingWork gives a baseline where every step
 * succeeds, and each test swaps in the one operation it is about. Two helpers that build the
 * client row's final text, clientReadyDetail and readyClientVersion, are tested directly with case
 * tables.
 */
#include "app/preparation_flow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <stdexcept>

#include "app/config/launcher_log.h"
#include "tests/unit/app/loader_emissions.h"
#include "tests/unit/app/recording_context.h"
#include "tests/unit/app/temp_home.h"

namespace talvo {
namespace {

using testing::Emission;
using testing::RecordingContext;
using testing::TempHome;

// A document that announces only the given client version.
service::LauncherPayloadFull documentWithClient(const std::string& version) {
  service::LauncherPayloadFull document;
  document.Client.Version = version;
  return document;
}

// Work that succeeds everywhere; each test changes what it is about.
PreparationWork succeedingWork() {
  return {
      .cleanup = [](const auto&, const auto&) { return 0; },
      .fetchDocument = [] { return Result<service::LauncherPayloadFull>(documentWithClient("1.2.3.4")); },
      .ensureRuntime = [](const auto&, const auto&, const auto&) { return okStatus(); },
      .ensureClient = [](const auto&, const auto&, const auto*, const auto&) { return install::ClientReady{}; },
      .ensureCache = [](const auto&) { return okStatus(); },
      .cacheLooksPopulated = [] { return false; },
      .localClientVersion = [](const auto&) { return std::string(); },
  };
}

class PreparationFlowTest : public ::testing::Test {
 protected:
  TempHome home;
  RecordingContext context;

  std::map<std::string, std::vector<Emission>> rows() const { return testing::loaderRows(context); }
  std::string log() const { return testing::readFile(logPath()).value_or(""); }
};

// The cleanup sink's emission reaches the row unchanged; then a summary built from the returned
// count of 3, then a final emission with the count. The jre row has just its final emission,
// because this ensureRuntime sends nothing through its sink.
TEST_F(PreparationFlowTest, EveryRowEndsOnceWithItsSuccessText) {
  PreparationWork work = succeedingWork();
  work.cleanup = [](const auto&, const install::ProgressSink& sink) {
    sink("cleanup", "removing stale files", 50);
    return 3;
  };
  work.cacheLooksPopulated = [] { return true; };
  runPreparationFlow(&context, work);

  auto byRow = rows();
  EXPECT_EQ(byRow["cleanup"], (std::vector<Emission>{{"cleanup", "removing stale files", 50, false, ""},
                                                     {"Cleanup", "Done · 3 stale file(s) removed", 100, false, ""},
                                                     {"Cleanup", "3 file(s) removed", 100, true, ""}}));
  EXPECT_EQ(byRow["launcher"], (std::vector<Emission>{{"Launcher update", "Checking…", 0, false, ""},
                                                      {"Launcher update", "Up to date · v3.10", 100, false, ""},
                                                      {"Launcher update", "Up to date · v3.10", 100, true, ""}}));
  EXPECT_EQ(byRow["jre"], (std::vector<Emission>{{"Java runtime", "Installed · Temurin 21", 100, true, ""}}));
  EXPECT_EQ(byRow["client"], (std::vector<Emission>{{"Talvo.jar", "Waiting for server payload", 0, false, ""},
                                                    {"Talvo.jar", "Ready · v1.2.3.4", 100, true, ""}}));
  EXPECT_EQ(byRow["cache"],
            (std::vector<Emission>{{"Game cache", "Checking local cache root", 0, false, ""},
                                   {"Game cache", "Client-managed · local cache present", 100, true, ""}}));
  // The flow leaves the home root in place as a directory, even with every step faked.
  EXPECT_TRUE(std::filesystem::is_directory(home.root()));
}

// A count of 0 turns the summary into "Nothing to do"; the final text still gives the count, "0
// file(s) removed".
TEST_F(PreparationFlowTest, NoStaleFilesSaysNothingToDo) {
  runPreparationFlow(&context, succeedingWork());
  EXPECT_EQ(rows()["cleanup"], (std::vector<Emission>{{"Cleanup", "Nothing to do", 100, false, ""},
                                                      {"Cleanup", "0 file(s) removed", 100, true, ""}}));
  EXPECT_EQ(rows()["cache"].back().detail, "Client-managed · hydrates on launch");
}

// The fetch error ends the launcher row with the error as both detail and err. The client row ends
// with the error "offline" without ensureClient ever being called, while the runtime, which needs
// no document, is still installed. The flags are atomic because the steps can run at the same
// time.
TEST_F(PreparationFlowTest, OfflineLeavesTheClientAloneButStillInstallsTheRuntime) {
  PreparationWork work = succeedingWork();
  std::atomic<bool> clientExamined = false, runtimeInstalled = false;
  work.fetchDocument = [] { return Result<service::LauncherPayloadFull>(Error("dial tcp: connection refused")); };
  work.ensureClient = [&](const auto&, const auto&, const auto*, const auto&) {
    clientExamined = true;
    return install::ClientReady{};
  };
  work.ensureRuntime = [&](const auto&, const auto&, const auto&) {
    runtimeInstalled = true;
    return okStatus();
  };
  runPreparationFlow(&context, work);

  auto byRow = rows();
  EXPECT_EQ(byRow["launcher"].back(),
            (Emission{"Launcher update", "dial tcp: connection refused", 100, true, "dial tcp: connection refused"}));
  EXPECT_EQ(byRow["launcher"][1], (Emission{"Launcher update", "Offline — using cached version", 100, false, ""}));
  EXPECT_EQ(byRow["client"], (std::vector<Emission>{{"Talvo.jar", "Waiting for server payload", 0, false, ""},
                                                    {"Talvo.jar", "Offline — using cached version", 100, false, ""},
                                                    {"Talvo.jar", "offline", 100, true, "offline"}}));
  EXPECT_FALSE(clientExamined);
  EXPECT_TRUE(runtimeInstalled);
  EXPECT_EQ(byRow["jre"].back().detail, "Installed · Temurin 21");
}

// All three steps fail at once. For each, the next-to-last emission is the prefixed message, the
// last repeats the bare error as detail and err, and the log holds "operation: error". The
// launcher and cleanup rows still end normally.
TEST_F(PreparationFlowTest, FailingRowsReportLogAndLeaveTheOthersAlone) {
  PreparationWork work = succeedingWork();
  work.ensureRuntime = [](const auto&, const auto&, const auto&) { return Status(Error("no bundled runtime")); };
  work.ensureClient = [](const auto&, const auto&, const auto*, const auto&) {
    return Result<install::ClientReady>(Error("signed client rollback refused: v1.0.0.10 -> v1.0.0.9"));
  };
  work.ensureCache = [](const auto&) { return Status(Error("could not resolve user home directory")); };
  runPreparationFlow(&context, work);

  struct Case {
    const char* row;
    const char* title;
    const char* prefix;
    const char* operation;
    const char* error;
  };
  auto byRow = rows();
  for (const Case& c :
       {Case{"jre", "Java runtime", "Install failed — ", "ensureJRE", "no bundled runtime"},
        Case{"client", "Talvo.jar", "Download failed — ", "ensureClient",
             "signed client rollback refused: v1.0.0.10 -> v1.0.0.9"},
        Case{"cache", "Game cache", "Cache root failed — ", "ensureCache", "could not resolve user home directory"}}) {
    SCOPED_TRACE(c.row);
    const auto& emissions = byRow[c.row];
    // Guards the index size() - 2 below, which would wrap around for a row with fewer than two
    // emissions.
    ASSERT_GE(emissions.size(), 2u);
    EXPECT_EQ(emissions[emissions.size() - 2], (Emission{c.title, std::string(c.prefix) + c.error, 100, false, ""}));
    EXPECT_EQ(emissions.back(), (Emission{c.title, c.error, 100, true, c.error}));
    EXPECT_NE(log().find(std::string(c.operation) + ": " + c.error), std::string::npos);
  }
  EXPECT_EQ(byRow["launcher"].back().detail, "Up to date · v3.10");
  EXPECT_EQ(byRow["cleanup"].back().detail, "0 file(s) removed");
}

// fetchDocument blocks until the promise is set, so the test can watch the other rows finish while
// the client row is still waiting.
TEST_F(PreparationFlowTest, ClientWaitsForTheDocumentAndShowsItsVersion) {
  PreparationWork work = succeedingWork();
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  work.fetchDocument = [released] {
    released.wait();
    return Result<service::LauncherPayloadFull>(documentWithClient("2.0.0.1"));
  };
  std::string seenVersion;
  std::atomic<bool> clientCalled = false;
  work.ensureClient = [&](const auto& root, const auto& clientPath, const service::LauncherPayloadFull* document,
                          const auto& sink) {
    clientCalled = true;
    seenVersion = document != nullptr ? document->Client.Version : "(none)";
    // The client path is the Talvo.jar file directly under the root.
    EXPECT_EQ(clientPath, root / "Talvo.jar");
    sink("Talvo.jar", "Ready · verified v2.0.0.1", 100);
    return install::ClientReady{"2.0.0.1", "", ""};
  };
  std::thread flow([&] { runPreparationFlow(&context, work); });
  // The other rows finish while the document is held back; the client row
  // must not have started its work.
  for (int i = 0; i < 500 && rows()["cache"].size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Checked after the cache row reached two emissions, its opening and its final one, or after
  // about 5 s (500 polls of 10 ms) if it never did.
  EXPECT_FALSE(clientCalled);
  // Setting the promise lets fetchDocument return and the client row go on; join waits until the
  // flow ends before rows() is read again.
  release.set_value();
  flow.join();

  EXPECT_EQ(seenVersion, "2.0.0.1");
  EXPECT_EQ(rows()["client"], (std::vector<Emission>{{"Talvo.jar", "Waiting for server payload", 0, false, ""},
                                                     {"Talvo.jar", "Ready · verified v2.0.0.1", 100, false, ""},
                                                     {"Talvo.jar", "Ready · v2.0.0.1", 100, true, ""}}));
}

// The row names the client that is really in place; a failed update of it
// stays visible instead of being shown as the announced version.
TEST_F(PreparationFlowTest, AFailedUpdateShowsTheKeptClientAndTheFailure) {
  PreparationWork work = succeedingWork();
  work.fetchDocument = [] { return Result<service::LauncherPayloadFull>(documentWithClient("1.0.0.2")); };
  work.ensureClient = [](const auto&, const auto&, const auto*, const auto&) {
    return install::ClientReady{"1.0.0.1", "1.0.0.2", "downloaded artifact SHA-256 mismatch"};
  };
  runPreparationFlow(&context, work);
  EXPECT_EQ(rows()["client"].back(),
            (Emission{"Talvo.jar", "Ready · v1.0.0.1 — update to v1.0.0.2 failed: downloaded artifact SHA-256 mismatch",
                      100, true, ""}));
}

TEST(ClientReadyDetail, NamesTheRunningClientAndAnyFailedUpdate) {
  auto document = documentWithClient("1.0.0.9");
  struct Case {
    install::ClientReady ready;
    const char* local;
    std::string shown;
  };
  for (const Case& c : std::vector<Case>{
           {{"1.0.0.9", "", ""}, "", "Ready · v1.0.0.9"},
           {{"1.0.0.3", "", ""}, "1.0.0.1", "Ready · v1.0.0.3"},
           {{"1.0.0.3", "1.0.0.9", "release metadata returned HTTP 503"},
            "",
            "Ready · v1.0.0.3 — update to v1.0.0.9 failed: release metadata returned HTTP 503"},
           {{"1.0.0.3", "", "launcher API lacks signed desktop release metadata"},
            "",
            "Ready · v1.0.0.3 — update failed: launcher API lacks signed desktop release metadata"},
           {{"", "", ""}, "1.0.0.1", "Ready · v1.0.0.9"},
       }) {
    EXPECT_EQ(clientReadyDetail(c.ready, &document, c.local), c.shown);
  }
}

// The order of preference is the document's version, then the local one, then the word
// "installed". A document with an empty version counts the same as no document.
TEST(ReadyClientVersion, FallsBackToTheInstalledVersionThenAWord) {
  struct Case {
    const char* documentVersion;  // nullptr: no document
    const char* local;
    const char* shown;
  };
  for (const Case& c : {Case{"1.2.3.4", "1.0.0.1", "1.2.3.4"}, Case{"", "1.0.0.7", "1.0.0.7"},
                        Case{"", "", "installed"}, Case{nullptr, "1.0.0.7", "1.0.0.7"}}) {
    auto document = documentWithClient(c.documentVersion ? c.documentVersion : "");
    EXPECT_EQ(readyClientVersion(c.documentVersion ? &document : nullptr, c.local), c.shown);
  }
}

// Exceptions from fetchDocument and cleanup become their rows' error texts. The client row, which
// waits on the document, still ends with "offline" instead of waiting forever.
TEST_F(PreparationFlowTest, AnUnexpectedExceptionStillEndsTheRowAndReleasesTheClient) {
  PreparationWork work = succeedingWork();
  work.fetchDocument = []() -> Result<service::LauncherPayloadFull> { throw std::runtime_error("out of memory"); };
  work.cleanup = [](const auto&, const auto&) -> int { throw std::runtime_error("permission denied"); };
  runPreparationFlow(&context, work);

  auto byRow = rows();
  EXPECT_EQ(byRow["launcher"].back(), (Emission{"Launcher update", "out of memory", 100, true, "out of memory"}));
  EXPECT_EQ(byRow["cleanup"].back(), (Emission{"Cleanup", "permission denied", 100, true, "permission denied"}));
  EXPECT_EQ(byRow["client"].back(), (Emission{"Talvo.jar", "offline", 100, true, "offline"}));
}

// With no window, the failing runtime step still runs exactly once and its failure is still logged
// under "ensureJRE".
TEST_F(PreparationFlowTest, WithoutAWindowTheWorkIsStillDone) {
  PreparationWork work = succeedingWork();
  std::atomic<int> calls = 0;
  work.ensureRuntime = [&](const auto&, const auto&, const install::ProgressSink& sink) {
    sink("Installing Java runtime", "Downloading", 10);  // a sink without a window reports nothing
    ++calls;
    return Status(Error("disk full"));
  };
  runPreparationFlow(nullptr, work);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(log().find("ensureJRE: disk full"), std::string::npos);
}

}  // namespace
}  // namespace talvo
