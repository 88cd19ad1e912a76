// The icon clock: every 30 seconds it works out the season and, when it
// changed since the last season applied, extracts the icons, sets the window
// icon and updates the desktop icon. The season counts as applied only when
// all three steps succeeded, so a failure is retried at the next tick.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"
#include "shell/shell_context.h"

namespace talvo::desktop {

// The clock's three steps and its calendar, replaceable by tests.
struct AppIconSteps {
  std::function<std::string()> season;  // the season now
  std::function<Status()> extract;
  std::function<Status(const std::string& season)> applyNative;
  std::function<Status(const std::string& season)> updateShortcuts;
};

// The real steps: the local date (or a development build's override date,
// shell/dev_clock.h), extraction into install root / "icons", the window
// icon of `context`, and the desktop icon. `context` must outlive the steps.
AppIconSteps realAppIconSteps(shell::ShellContext& context);

// Hands the season's PNG in the install root's "icons" folder to the window.
Status applyNativeAppIcon(shell::ShellContext& context, const std::string& season);

// The clock's state. tick() runs one pass; it is called by the ticker task
// only, but is safe from any thread.
class AppIconClock {
 public:
  explicit AppIconClock(AppIconSteps steps) : steps_(std::move(steps)) {}

  // One pass; failures go to the launcher log ("app icon: ", "app icon
  // shortcuts: ").
  void tick();
  // The season last applied; empty before the first success.
  std::string applied() const;

 private:
  AppIconSteps steps_;
  mutable std::mutex mutex_;  // guards applied_
  std::string applied_;
};

// Starts the ticker task: a first pass at once, then one every `period`
// until the returned cancel function is called; cancelling wakes the task
// and waits for it to end. Call cancel exactly once (it is safe to drop it
// unused only if the process ends).
std::function<void()> startAppIconClock(AppIconSteps steps,
                                        std::chrono::milliseconds period = std::chrono::seconds(30));

}  // namespace talvo::desktop
