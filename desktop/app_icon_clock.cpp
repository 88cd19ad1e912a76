/*
 * Keeps the window and desktop icon matched to the season. The real steps take the season from a
 * development override date when one is set, else from the current date. They then extract the
 * icon files, hand the season's PNG to the window and update the desktop icon. tick() runs these
 * steps in that order and records the season only after every step succeeds. startAppIconClock
 * runs tick() on its own thread, once at once and then once per period, until the returned cancel
 * function stops the thread and joins it.
 */
#include "desktop/app_icon_clock.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <thread>

#include "app/config/launcher_log.h"
#include "base/paths.h"
#include "desktop/app_icon_files.h"
#include "desktop/app_icon_season.h"
#include "shell/dev_clock.h"

namespace talvo::desktop {

Status applyNativeAppIcon(shell::ShellContext& context, const std::string& season) {
  context.setWindowIcon(appIconPath(season, "png").string());
  return okStatus();
}

AppIconSteps realAppIconSteps(shell::ShellContext& context) {
  return {
      [] {
        if (auto date = shell::devDateOverride()) return appIconSeason(date->year, date->month, date->day);
        return currentAppIconSeason();
      },
      [] { return extractAppIcons(installRoot() / "icons"); },
      [&context](const std::string& season) { return applyNativeAppIcon(context, season); },
      [](const std::string& season) { return updateAppIconShortcuts(season); },
  };
}

void AppIconClock::tick() {
  std::string season = steps_.season();
  // An unchanged season costs only the season lookup; a failed pass leaves applied_ unchanged, so
  // the same season is tried again on the next tick.
  if (season == applied()) return;
  if (Status extracted = steps_.extract(); !extracted) {
    logLine("app icon: " + extracted.message());
    return;
  }
  if (Status applied = steps_.applyNative(season); !applied) {
    logLine("app icon: " + applied.message());
    return;
  }
  if (Status updated = steps_.updateShortcuts(season); !updated) {
    logLine("app icon shortcuts: " + updated.message());
    return;
  }
  // applied_ is written under the mutex because applied() may read it from another thread while
  // the ticker runs.
  std::lock_guard hold(mutex_);
  applied_ = season;
}

std::string AppIconClock::applied() const {
  std::lock_guard hold(mutex_);
  return applied_;
}

namespace {

struct Ticker {
  std::mutex mutex;  // guards stop
  std::condition_variable wake;
  bool stop = false;
};

}  // namespace

std::function<void()> startAppIconClock(AppIconSteps steps, std::chrono::milliseconds period) {
  auto ticker = std::make_shared<Ticker>();
  auto clock = std::make_shared<AppIconClock>(std::move(steps));
  // The thread holds its own shared pointers to the ticker and the clock, so both stay alive until
  // it ends, whatever the caller keeps besides cancel.
  auto task = std::make_shared<std::thread>([ticker, clock, period] {
    std::unique_lock lock(ticker->mutex);
    while (!ticker->stop) {
      // The lock is released around tick() so cancel can set stop during a slow pass; the wait's
      // predicate then sees stop and returns without sleeping a full period.
      lock.unlock();
      clock->tick();
      lock.lock();
      ticker->wake.wait_for(lock, period, [&] { return ticker->stop; });
    }
  });
  return [ticker, task] {
    {
      // stop is set under the mutex before the notify, so the thread cannot check stop, miss the
      // change and then sleep through the wake-up.
      std::lock_guard hold(ticker->mutex);
      ticker->stop = true;
    }
    ticker->wake.notify_all();
    if (task->joinable()) task->join();
  };
}

}  // namespace talvo::desktop
