// What the page learns from the launcher document: the status line of the
// dashboard and the update status. On this platform the launcher never
// updates itself (new versions arrive with the signed native package), so
// neither record ever says that an update is needed.
//
// The lower-case functions are the logic, with the fetches passed in so a
// test can replace them; the capitalised ones are the bound methods, wired to
// the real fetches. All block the calling thread; any thread.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "service/launcher_document.h"

namespace talvo::service {

inline constexpr const char kSelfUpdateRefusal[] =
    "launcher updates for this platform arrive with the signed native package";

// The API origin followed by "/Talvo.apk".
std::string androidURL();

struct LauncherDocumentSource {
  std::function<Result<LauncherPayloadFull>()> full;  // the plain fetch
  std::function<Result<launcherPayload>()> strict;    // the strict fetch
  std::function<void()> resetUpdateAttempts;          // deletes the update-attempts file
};

// The real fetches and the configuration's resetUpdateAttempts.
LauncherDocumentSource serviceDocumentSource();

// Never fails: from the plain fetch (maintenance, its text, MOTD, client
// version and size); failing that from the strict fetch (maintenance and its
// text); failing both, only the version and the Android URL.
LauncherStatus getLauncherStatus(const LauncherDocumentSource& source);
// The strict fetch's failure, or (after deleting the update-attempts file)
// the server's "launcher_next" release and the maintenance state.
Result<UpdateStatus> checkForUpdate(const LauncherDocumentSource& source);

LauncherStatus GetLauncherStatus();
Result<UpdateStatus> CheckForUpdate();
// Always fails with kSelfUpdateRefusal.
Status PerformSelfUpdate();

}  // namespace talvo::service
