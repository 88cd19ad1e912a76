// Play's re-check of the runtime, the client and the cache root, on the
// preparation rows, with fakes in place of the real operations.
#include "app/play_preparation.h"

#include <gtest/gtest.h>

#include <map>

#include "app/config/launcher_log.h"
#include "install/install_paths.h"
#include "tests/unit/app/loader_emissions.h"
#include "tests/unit/app/recording_context.h"
#include "tests/unit/app/temp_home.h"

namespace talvo {
namespace {

using testing::Emission;
using testing::RecordingContext;
using testing::TempHome;

// Each test gets its own TempHome, and every fake expects its root as the install root; calls
// records the order the fakes ran in, so tests can see which steps were skipped or never reached.
class PlayPreparationTest : public ::testing::Test {
 protected:
  TempHome home;
  RecordingContext context;
  std::vector<std::string> calls;  // the operations in the order they ran
  // Set by the client fake to the document pointer preparePlay handed it; stays nullptr when no
  // document reached the client step, which the offline test checks.
  const service::LauncherPayloadFull* documentSeen = nullptr;
  std::string documentVersion = "1.0.0.7";
  // When false, fetchDocument returns an error, which stands for starting without the network.
  bool documentAvailable = true;

  // Work that succeeds everywhere and records its calls; each test changes
  // what it is about.
  PreparationWork work() {
    // Each fake checks that it gets the home root and the path derived from it. The runtime and
    // client fakes each send one progress emission through their sink, so a test can see it land
    // in that row between the flow's own first and last emissions.
    return {
        .cleanup = [](const auto&, const auto&) { return 0; },
        .fetchDocument = [this]() -> Result<service::LauncherPayloadFull> {
          calls.push_back("document");
          if (!documentAvailable) return Error("launcher API release metadata is unavailable");
          service::LauncherPayloadFull document;
          document.Client.Version = documentVersion;
          return document;
        },
        .ensureRuntime =
            [this](const auto& root, const auto& javaBin, const auto& sink) {
              calls.push_back("runtime");
              EXPECT_EQ(root, home.root());
              EXPECT_EQ(javaBin, javaBinPath());
              sink("Installing Java runtime", "Extracting", 50);
              return okStatus();
            },
        .ensureClient =
            [this](const auto& root, const auto& clientPath, const auto* document, const auto& sink) {
              calls.push_back("client");
              EXPECT_EQ(root, home.root());
              EXPECT_EQ(clientPath, clientJarPath());
              documentSeen = document;
              sink("Talvo.jar", "Ready · verified v1.0.0.3", 100);
              return install::ClientReady{};
            },
        .ensureCache =
            [this](const auto&) {
              calls.push_back("cache");
              return okStatus();
            },
        .cacheLooksPopulated = [] { return false; },
        .localClientVersion = [](const auto&) { return std::string("1.0.0.3"); },
    };
  }

  // A file at the Java binary path is enough for preparePlay to treat the runtime as present and
  // skip ensureRuntime.
  void installRuntime() { testing::writeFile(javaBinPath(), "#!/bin/sh\n"); }

  std::map<std::string, std::vector<Emission>> rows() const { return testing::loaderRows(context); }
  // Empty when the log file was never written, so a search for a line simply fails.
  std::string log() const { return testing::readFile(logPath()).value_or(""); }
};

TEST_F(PlayPreparationTest, WithTheRuntimeInPlaceTheClientAndCacheRowsEndReady) {
  installRuntime();
  ASSERT_TRUE(preparePlay(&context, work()).ok());
  EXPECT_EQ(calls, (std::vector<std::string>{"document", "client", "cache"}));
  auto byRow = rows();
  EXPECT_EQ(byRow.count("jre"), 0u) << "a present runtime is not touched";
  EXPECT_EQ(byRow["client"], (std::vector<Emission>{{"Talvo.jar", "Checking for updates", 0, false, ""},
                                                    {"Talvo.jar", "Ready · verified v1.0.0.3", 100, false, ""},
                                                    {"Talvo.jar", "Ready · v1.0.0.7", 100, true, ""}}));
  // With cacheLooksPopulated false, the cache row's only emission says the cache fills on launch.
  EXPECT_EQ(byRow["cache"],
            (std::vector<Emission>{{"Game cache", "Client-managed · hydrates on launch", 100, true, ""}}));
  ASSERT_NE(documentSeen, nullptr);
}

// The binary is never written here, so the runtime is installed first, before the document is even
// fetched. Its row opens with the "purged or missing" text, carries the fake's 50% emission, and
// ends on the installed text.
TEST_F(PlayPreparationTest, AMissingRuntimeIsInstalledBeforeTheClientIsExamined) {
  PreparationWork w = work();
  w.cacheLooksPopulated = [] { return true; };
  ASSERT_TRUE(preparePlay(&context, w).ok());
  EXPECT_EQ(calls, (std::vector<std::string>{"runtime", "document", "client", "cache"}));
  auto byRow = rows();
  EXPECT_EQ(byRow["jre"], (std::vector<Emission>{{"Java runtime", "Fetching — was purged or missing", 0, false, ""},
                                                 {"Installing Java runtime", "Extracting", 50, false, ""},
                                                 {"Java runtime", "Installed · Temurin 21", 100, true, ""}}));
  // A populated-looking cache changes only the cache row's detail, to "local cache present".
  EXPECT_EQ(byRow["cache"].back().detail, "Client-managed · local cache present");
}

// The document fetch fails, yet play still succeeds: the client step runs with a null document,
// and the row falls back to the local version, 1.0.0.3.
TEST_F(PlayPreparationTest, OfflineTheClientIsCheckedWithoutADocumentAndShowsTheLocalVersion) {
  installRuntime();
  documentAvailable = false;
  PreparationWork w = work();
  ASSERT_TRUE(preparePlay(&context, w).ok());
  EXPECT_EQ(documentSeen, nullptr);
  EXPECT_EQ(rows()["client"].back(), (Emission{"Talvo.jar", "Ready · v1.0.0.3", 100, true, ""}));

  // A fresh context so event indexes start at zero: with the runtime present there are no jre
  // events, so index 2 is the client row's last emission, after "Checking for updates" and the
  // fake's own. With no document and no local version, the version word "installed" is shown.
  RecordingContext nothingKnown;
  w.localClientVersion = [](const auto&) { return std::string(); };
  ASSERT_TRUE(preparePlay(&nothingKnown, w).ok());
  EXPECT_EQ(nothingKnown.events().at(2).second["detail"], "Ready · vinstalled");
}

// One failing step per case. runtimeMissing decides whether ensureRuntime is reached at all, spoil
// swaps in the failing operation, and error is the whole message preparePlay returns, with the
// step's prefix.
TEST_F(PlayPreparationTest, EachFailingStepEndsItsRowStopsPlayAndSaysWhere) {
  struct Case {
    const char* what;
    bool runtimeMissing;
    void (*spoil)(PreparationWork&);
    const char* row;
    const char* title;
    std::string error;
    std::vector<std::string> calls;  // of the unspoiled operations: nothing runs after the failure
  };
  const std::string rollback = "signed client rollback refused: v1.0.0.2 -> v1.0.0.1";
  // The spoiled fake no longer records itself, so calls holds only the steps before it: nothing
  // for the runtime, "document" for the client, "document" and "client" for the cache.
  const Case cases[] = {
      {"runtime",
       true,
       [](PreparationWork& w) {
         w.ensureRuntime = [](const auto&, const auto&, const auto&) { return Status(Error("no bundled runtime")); };
       },
       "jre",
       "Java runtime",
       "JRE fetch failed: no bundled runtime",
       {}},
      {"client",
       false,
       [](PreparationWork& w) {
         w.ensureClient = [](const auto&, const auto&, const auto*, const auto&) {
           return Result<install::ClientReady>(Error("signed client rollback refused: v1.0.0.2 -> v1.0.0.1"));
         };
       },
       "client",
       "Talvo.jar",
       "Talvo.jar verification failed: " + rollback,
       {"document"}},
      {"cache",
       false,
       [](PreparationWork& w) { w.ensureCache = [](const auto&) { return Status(Error("mkdir /x: denied")); }; },
       "cache",
       "Game cache",
       "game cache root failed: mkdir /x: denied",
       {"document", "client"}},
  };
  // The cases share one home directory, so each case sets the runtime's presence itself instead of
  // inheriting the previous case's state.
  for (const Case& c : cases) {
    if (c.runtimeMissing) {
      std::filesystem::remove(javaBinPath());
    } else {
      installRuntime();
    }
    // A fresh window per case, so back() is this case's last emission and not an older one.
    RecordingContext window;
    calls.clear();
    // Only log text written after this point is searched, so an earlier case cannot satisfy the
    // check.
    size_t logBefore = log().size();
    PreparationWork w = work();
    c.spoil(w);
    Status prepared = preparePlay(&window, w);
    ASSERT_FALSE(prepared.ok()) << c.what;
    EXPECT_EQ(prepared.message(), c.error) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
    auto last = window.events().back().second;
    // The cause is everything after the first ": ". For example, "JRE fetch failed: no bundled
    // runtime" gives "no bundled runtime"; in the client case the rollback text keeps its own ": "
    // because only the first one is cut.
    std::string cause = c.error.substr(c.error.find(": ") + 2);
    EXPECT_EQ(
        last,
        (Json{{"loader", c.row}, {"title", c.title}, {"detail", cause}, {"pct", 100}, {"done", true}, {"err", cause}}))
        << c.what;
    // Only the client failure writes this PlayGame line, so it must appear in the client case and
    // in no other.
    bool logged = log().substr(logBefore).find("PlayGame: Talvo client verification/update failed: " + rollback) !=
                  std::string::npos;
    EXPECT_EQ(logged, std::string(c.what) == "client") << c.what;
  }
}

// A null window skips every emission but none of the work: the runtime is absent, so all four
// steps run, and the fixture's context stays empty.
TEST_F(PlayPreparationTest, WithoutAWindowTheWorkIsStillDone) {
  ASSERT_TRUE(preparePlay(nullptr, work()).ok());
  EXPECT_EQ(calls, (std::vector<std::string>{"runtime", "document", "client", "cache"}));
  EXPECT_TRUE(context.events().empty());
}

}  // namespace
}  // namespace talvo
