/*
 * Tests App's window and lifecycle behaviour over the shared fixture. Start-up loads the
 * configuration, binds the window context and writes an install ID. RequestClose and ShowWindow
 * reach the window only after start-up. SetLastTab and shutdown persist the configuration, and
 * pageReady starts a background icon task that shutdown ends. A last test drives the launcher log
 * alone under a fixed time zone.
 */
#include "app/app.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "app/config/launcher_log.h"
#include "shell/process_context.h"
#include "tests/unit/app/app_fixture.h"
#include "tests/unit/app/appearance_fixture.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/recording_context.h"
#include "tests/unit/app/temp_home.h"

namespace talvo {
namespace {

using testing::RecordingContext;
using testing::TempHome;

class AppTest : public testing::AppFixture {
 protected:
  // Changes the close action only in the store's current copy through update. Nothing is written
  // to disk here, and RequestClose reads the new value.
  void setCloseAction(const std::string& action) {
    config.update([&](LauncherConfig& c) { c.CloseAction = action; });
  }
};

TEST_F(AppTest, RequestCloseHidesWhileTheGameRunsOrForTray) {
  struct Case {
    bool gameRunning;
    const char* closeAction;
    const char* answer;
  };
  // A running game hides for every close action. With no game, only the exact lower-case "tray"
  // hides: "Tray", "exit", an empty value and any other text all quit.
  for (const Case& c : {Case{true, "exit", "hidden"}, Case{true, "", "hidden"}, Case{false, "tray", "hidden"},
                        Case{false, "Tray", "quit"}, Case{false, "exit", "quit"}, Case{false, "", "quit"},
                        Case{false, "anything", "quit"}}) {
    RecordingContext window;
    // A fresh window and App per case keep each case's recorded operations apart. startup comes
    // first so RequestClose has a window to hide.
    App subject(config, game);
    subject.startup(window);
    game.running = c.gameRunning;
    setCloseAction(c.closeAction);
    EXPECT_EQ(subject.RequestClose(), c.answer) << c.closeAction << " running=" << c.gameRunning;
    std::vector<std::string> expected;
    // A "hidden" answer must come with exactly one "hide" operation, and "quit" with no window
    // operation at all.
    if (std::string(c.answer) == "hidden") expected.push_back("hide");
    EXPECT_EQ(window.operations(), expected) << c.closeAction;
  }
}

TEST_F(AppTest, RequestCloseBeforeStartUpAnswersHiddenWithoutAWindow) {
  setCloseAction("tray");
  // Before startup there is no window, yet tray still answers "hidden". The fixture's context must
  // record nothing.
  EXPECT_EQ(app.RequestClose(), "hidden");
  EXPECT_TRUE(context.operations().empty());
}

TEST_F(AppTest, ShowWindowDoesNothingBeforeStartUp) {
  app.ShowWindow();
  // Before startup ShowWindow is a no-op. After it, one call records exactly one "show".
  EXPECT_TRUE(context.operations().empty());
  app.startup(context);
  app.ShowWindow();
  EXPECT_EQ(context.operations(), std::vector<std::string>{"show"});
}

TEST_F(AppTest, StartUpStoresTheContextLoadsTheConfigurationAndWritesAnInstallId) {
  testing::writeFile(home.root() / "config.json", R"({"last_tab": "news", "close_action": "tray"})");
  app.startup(context);
  EXPECT_EQ(app.context(), &context);
  // startup also registers the same context process-wide, where shell code finds it.
  EXPECT_EQ(shell::processContext(), &context);
  EXPECT_EQ(app.LastTab(), "news");
  auto written = testing::readFile(home.root() / "config.json");
  ASSERT_TRUE(written);
  EXPECT_NE(written->find("\"install_uuid\": \""), std::string::npos) << *written;
  // 36 characters is the length of a hyphenated UUID in text form, 8-4-4-4-12.
  EXPECT_EQ(config.current().InstallUUID.size(), 36u);
}

TEST_F(AppTest, SetLastTabSavesOnlyAChange) {
  app.startup(context);
  // Every save replaces the file by a rename, so an unchanged inode means
  // nothing was written.
  auto inode = [&] {
    struct stat info {};
    EXPECT_EQ(::stat((home.root() / "config.json").c_str(), &info), 0);
    return info.st_ino;
  };
  // The file already exists here because startup wrote the install ID into it.
  ino_t firstWrite = inode();

  // The loaded tab is already empty, so setting "" is no change and must not replace the file.
  app.SetLastTab("");
  EXPECT_EQ(app.LastTab(), "");
  EXPECT_EQ(inode(), firstWrite);

  // The first real change gets a new inode. Repeating the same value must keep it.
  app.SetLastTab("settings");
  ino_t afterFirst = inode();
  EXPECT_NE(afterFirst, firstWrite);
  app.SetLastTab("settings");
  EXPECT_EQ(inode(), afterFirst);
  EXPECT_EQ(app.LastTab(), "settings");
  EXPECT_NE(testing::readFile(home.root() / "config.json")->find("\"last_tab\": \"settings\""), std::string::npos);
}

TEST_F(AppTest, ShutdownSavesTheConfigurationOnceMore) {
  app.startup(context);
  // update changes only the in-memory copy, so the "cache" value on disk can come only from
  // shutdown's save.
  config.update([](LauncherConfig& c) { c.LastTab = "cache"; });  // changed without a save
  app.shutdown(context);
  EXPECT_NE(testing::readFile(home.root() / "config.json")->find("\"last_tab\": \"cache\""), std::string::npos);
}

TEST_F(AppTest, SaveAppearanceThemeWritesTheChosenFileOrNothingWhenCancelled) {
  OrderedJson theme{{"version", 1}, {"appearance", testing::validAppearance()}, {"extra", true}};
  app.startup(context);

  // With no saveAnswer set, the dialog is cancelled. The result is an empty path, yet the dialog's
  // title and default file name are still recorded.
  EXPECT_EQ(app.SaveAppearanceTheme(theme.dump()).value(), "");
  EXPECT_EQ(context.operations(), std::vector<std::string>{"save:Save Talvo appearance theme:talvo-theme.json"});

  context.saveAnswer = (home.dir() / "mine.json").string();
  auto written = app.SaveAppearanceTheme(theme.dump());
  ASSERT_TRUE(written.ok()) << written.message();
  EXPECT_EQ(*written, *context.saveAnswer);
  auto file = testing::readFile(*context.saveAnswer);
  ASSERT_TRUE(file);
  // The theme is re-encoded before writing, so the unknown "extra" key is not in the file.
  EXPECT_EQ(file->find("extra"), std::string::npos) << "unknown keys are dropped";
  EXPECT_EQ(Json::parse(*file)["version"], 1);

  auto refused = app.SaveAppearanceTheme(R"({"version": 2})");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "invalid Talvo appearance theme");
  // An invalid theme is refused before any dialog, so the operation count stays at the two from
  // the earlier calls.
  EXPECT_EQ(context.operations().size(), 2u) << "no dialog for an invalid theme";
}

TEST_F(AppTest, TheMethodTableMergesTheAreasWithoutDuplicateNames) {
  std::set<std::string> names;
  for (const shell::BoundMethod& method : app.boundMethods()) {
    // insert returns false for a name already present, which marks a method bound by two areas.
    EXPECT_TRUE(names.insert(method.name).second) << "bound twice: " << method.name;
  }
  // One method from each of several areas must appear exactly once in the merged table.
  for (const char* name : {"Login", "GetAccount", "LogoutAll", "TwoFactorConfirm", "ObserveDevice", "ShowToast",
                           "ShowPrivacyNoticeIfNeeded", "GetClientLogDelta", "UploadClientLog", "ListCrashLogs"}) {
    EXPECT_EQ(names.count(name), 1u) << name;
  }
}

TEST_F(AppTest, PageReadyStartsTheIconClockAndShutdownStopsIt) {
  // The desktop icon goes below the data home: keep it inside the test's home.
  std::optional<std::string> dataHome;
  // The old XDG_DATA_HOME is kept so it can be put back at the end, since the variable is
  // process-wide.
  if (const char* old = ::getenv("XDG_DATA_HOME")) dataHome = old;
  ::setenv("XDG_DATA_HOME", (home.dir() / "share").c_str(), 1);
  app.startup(context);
  app.pageReady(context);
  // A second pageReady, as after a page reload, must not start a second clock. The count of
  // "icon:" operations checks this.
  app.pageReady(context);  // a reload: still one clock
  // The clock's first pass runs at once on its own task; there is no event to
  // await, so look until it has set the window icon.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto iconSet = [&] {
    auto operations = context.operations();
    return std::count_if(operations.begin(), operations.end(),
                         [](const std::string& op) { return op.rfind("icon:", 0) == 0; });
  };
  while (iconSet() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Counting after shutdown means no later clock pass can add an icon, so exactly one pass has
  // run.
  app.shutdown(context);  // returns once the clock has ended
  EXPECT_EQ(iconSet(), 1);
  // The icon is written both under the install root and under the data home set above.
  EXPECT_TRUE(std::filesystem::exists(home.root() / "icons" / "winter.ico"));
  EXPECT_TRUE(std::filesystem::exists(home.dir() / "share/icons/hicolor/512x512/apps/talvo.png"));
  if (dataHome)
    ::setenv("XDG_DATA_HOME", dataHome->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(AppTest, VersionIsTheLauncherVersion) { EXPECT_EQ(app.Version(), "3.10"); }

TEST(LauncherLog, CreatesTheRootAndWritesStampedLines) {
  TempHome home;
  ::setenv("TZ", "Etc/GMT-2", 1);
  ::tzset();
  logLine("startup: first");
  logLine("ipc: two\nlines");
  ::unsetenv("TZ");
  ::tzset();
  auto log = testing::readFile(home.root() / "launcher.log");
  ASSERT_TRUE(log) << "the first line creates the install root and the log";
  std::istringstream lines(*log);
  std::string first, second, extra;
  std::getline(lines, first);
  std::getline(lines, second);
  // The line break inside the second message must not start a third line.
  EXPECT_FALSE(std::getline(lines, extra)) << "a message with a line break stays one line";
  // "2026-12-16T08:03:07+02:00 startup: first"
  ASSERT_GE(first.size(), 26u);
  EXPECT_EQ(first.substr(10, 1), "T");
  EXPECT_EQ(first.substr(19, 7), "+02:00 ");
  EXPECT_EQ(first.substr(26), "startup: first");
  // The embedded newline is replaced by a single space.
  EXPECT_EQ(second.substr(26), "ipc: two lines");
  // The log names loopback ports and what arrived on them: the user's alone.
  EXPECT_EQ(std::filesystem::status(home.root() / "launcher.log").permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0600));
}

}  // namespace
}  // namespace talvo
