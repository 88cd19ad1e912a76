// The preparation flow that runs after every sign-in: five rows side by side
// (stale-file clean-up, the launcher document, the Java runtime, the signed
// client, the game cache), each reporting on its own "loader:progress" row
// and ending with exactly one final emission.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"
#include "install/client_install.h"
#include "install/progress.h"
#include "service/launcher_document.h"
#include "shell/shell_context.h"

namespace talvo {

// The work behind the rows. The launcher runs the real operations; tests
// replace them to drive every outcome.
struct PreparationWork {
  std::function<int(const std::filesystem::path& root, const install::ProgressSink&)> cleanup;
  std::function<Result<service::LauncherPayloadFull>()> fetchDocument;
  std::function<Status(const std::filesystem::path& root, const std::filesystem::path& javaBin,
                       const install::ProgressSink&)>
      ensureRuntime;
  std::function<Result<install::ClientReady>(const std::filesystem::path& root, const std::filesystem::path& clientPath,
                                             const service::LauncherPayloadFull* document,
                                             const install::ProgressSink&)>
      ensureClient;
  std::function<Status(const install::ProgressSink&)> ensureCache;
  std::function<bool()> cacheLooksPopulated;
  std::function<std::string(const std::filesystem::path& root)> localClientVersion;
};

// The launcher's own operations.
PreparationWork launcherPreparationWork();

// Runs the five rows at the same time in the install root of the current
// home directory and returns when all five have ended. A failing row never
// stops another; outcomes reach the page through `context` (none: nothing is
// emitted) and the launcher log. Blocks the calling thread.
void runPreparationFlow(shell::ShellContext* context, const PreparationWork& work);

// What the client row shows after "Ready · v" when the client's work names no
// version: the document's client version, else the installed one, else
// "installed".
std::string readyClientVersion(const service::LauncherPayloadFull* document, const std::string& localVersion);

// The client row's final text: "Ready · v" and the version of the client
// that is in place and runs (readyClientVersion when the work names none);
// when an announced update could not be installed, followed by " — update
// to v<wanted> failed: <cause>" (" — update failed: <cause>" without a
// version), so the older client is never mistaken for the announced one.
std::string clientReadyDetail(const install::ClientReady& ready, const service::LauncherPayloadFull* document,
                              const std::string& localVersion);

}  // namespace talvo
