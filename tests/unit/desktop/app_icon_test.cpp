// The seasonal icon: the season rule, icon files that are only written when
// they changed, and the clock that retries until every step succeeded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "build_settings.h"
#include "desktop/app_icon_clock.h"
#include "desktop/app_icon_files.h"
#include "desktop/app_icon_season.h"
#include "tests/unit/app/recording_context.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::desktop {
namespace {

namespace fs = std::filesystem;

// Unlike the helper in temp_home.h, this one returns an empty string for a missing file.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Only the pointer to the name is kept, so the name must outlive the object; string literals do.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (previous_)
      ::setenv(name_, previous_->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  // Changes the value while keeping the original to restore at the end of the scope.
  void set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// Halloween runs from 1 September to a mid-November cut-over: its last day is the 15th in 2026 and
// the 14th in 2027. Winter lasts to the end of the year, and 1 January is default again.
TEST(AppIconSeason, Table) {
  struct Case {
    int year, month, day;
    const char* season;
  };
  const std::vector<Case> cases = {
      {2026, 8, 31, "default"},    {2026, 9, 1, "halloween"}, {2026, 11, 15, "halloween"}, {2026, 11, 16, "winter"},
      {2027, 11, 14, "halloween"}, {2027, 11, 15, "winter"},  {2026, 12, 31, "winter"},    {2027, 1, 1, "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    EXPECT_EQ(appIconSeason(c.year, c.month, c.day), c.season);
  }
}

// The first extraction writes each season's png and ico with mode 0644. Every file is then
// backdated two days and winter.png is corrupted, so the second extraction must rewrite only that
// file.
TEST(AppIconFiles, UpToDateFilesKeepTheirModificationTime) {
  testing::TempHome home;
  fs::path dir = home.root() / "icons";
  ASSERT_TRUE(extractAppIcons(dir).ok());
  std::vector<fs::path> files;
  for (const char* season : kAppIconSeasons) {
    for (const char* extension : {"png", "ico"}) {
      fs::path file = dir / (std::string(season) + "." + extension);
      ASSERT_EQ(readFile(file), appIconBytes(season, extension));
      EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, static_cast<fs::perms>(0644));
      files.push_back(file);
    }
  }
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const fs::path& file : files) fs::last_write_time(file, old);
  std::ofstream(dir / "winter.png", std::ios::binary | std::ios::trunc) << "stale";

  ASSERT_TRUE(extractAppIcons(dir).ok());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    if (file.filename() == "winter.png") {
      EXPECT_GT(fs::last_write_time(file), old) << "a changed icon is written again";
      EXPECT_EQ(readFile(file), appIconBytes("winter", "png"));
    } else {
      EXPECT_EQ(fs::last_write_time(file), old) << "an up-to-date icon was rewritten";
    }
  }
}

// A data home under a plain file makes the desktop-icon step fail on mkdir; the tick logs this and
// leaves applied empty. Once XDG_DATA_HOME points at a usable folder, the next tick succeeds and
// sets the window icon again, which gives two identical entries. A third tick with the same season
// does nothing.
TEST(AppIconClock, AFailingDesktopIconIsLoggedAndRetriedWithTheWindowIconSetAgain) {
  testing::TempHome home;
  // A data home below a plain file: no folder can be made there.
  std::ofstream(home.dir() / "not-a-folder") << "x";
  ScopedEnv dataHome("XDG_DATA_HOME", (home.dir() / "not-a-folder" / "share").string());
  testing::RecordingContext context;
  AppIconSteps steps = realAppIconSteps(context);
  // The season is pinned so the result does not depend on today's date.
  steps.season = [] { return std::string("halloween"); };
  AppIconClock clock(steps);

  clock.tick();
  EXPECT_EQ(clock.applied(), "") << "a failed step must not count the season as applied";
  std::string log = readFile(home.root() / "launcher.log");
  EXPECT_NE(log.find("app icon shortcuts: mkdir "), std::string::npos) << log;

  dataHome.set((home.dir() / "share").string());
  clock.tick();
  EXPECT_EQ(clock.applied(), "halloween");
  EXPECT_EQ(readFile(home.dir() / "share/icons/hicolor/512x512/apps/talvo.png"), appIconBytes("halloween", "png"));
  std::string icon = "icon:" + appIconPath("halloween", "png").string();
  EXPECT_EQ(context.operations(), (std::vector<std::string>{icon, icon}));

  clock.tick();  // nothing changed: nothing to do
  EXPECT_EQ(context.operations().size(), 2u);
}

// Moving the date file from 15 to 16 November crosses from halloween into winter.
TEST(AppIconClock, TheTestClockMovesTheWindowIntoTheNextSeason) {
  testing::TempHome home;
  ScopedEnv dataHome("XDG_DATA_HOME", (home.dir() / "share").string());
  fs::path dateFile = home.dir() / "date";
  std::ofstream(dateFile) << "2026-11-15\n";
  ScopedEnv date("TALVO_DEV_DATE_FILE", dateFile.string());
  testing::RecordingContext context;
  AppIconClock clock(realAppIconSteps(context));

  clock.tick();
  // Only development builds read the date file; a release build takes the real date.
  if (!build::kDevelopmentBuild) {
    EXPECT_EQ(clock.applied(), currentAppIconSeason()) << "a release build ignores the test clock";
    return;
  }
  EXPECT_EQ(clock.applied(), "halloween");
  std::ofstream(dateFile, std::ios::trunc) << "2026-11-16\n";
  clock.tick();
  EXPECT_EQ(clock.applied(), "winter");
  EXPECT_EQ(context.operations(), (std::vector<std::string>{"icon:" + appIconPath("halloween", "png").string(),
                                                            "icon:" + appIconPath("winter", "png").string()}));
  EXPECT_EQ(readFile(home.dir() / "share/icons/hicolor/512x512/apps/talvo.png"), appIconBytes("winter", "png"));
}

// The first function reports the season and records the first pass; the other three steps always
// succeed here.
TEST(AppIconClock, StartsAtOnceAndStopsWhenCancelled) {
  std::promise<void> firstPass;
  std::atomic<int> passes{0};
  AppIconSteps steps{
      [&] {
        if (passes++ == 0) firstPass.set_value();
        return std::string("default");
      },
      [] { return okStatus(); },
      [](const std::string&) { return okStatus(); },
      [](const std::string&) { return okStatus(); },
  };
  // With a one-hour period, the first pass can only come from starting at once. A count of exactly
  // one after cancel shows that no later pass ran.
  auto cancel = startAppIconClock(steps, std::chrono::hours(1));
  ASSERT_EQ(firstPass.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  cancel();  // returns once the task ended, long before the next tick
  EXPECT_EQ(passes.load(), 1);
}

}  // namespace
}  // namespace talvo::desktop
