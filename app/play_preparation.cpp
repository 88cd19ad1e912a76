#include "app/play_preparation.h"

#include <filesystem>

#include "app/config/launcher_log.h"
#include "app/loader_progress.h"
#include "base/paths.h"
#include "install/fs_ops.h"
#include "install/install_paths.h"

namespace talvo {
namespace {

// Only a runtime that is missing altogether is installed here; one that is
// present but incomplete is left to the preparation flow.
Status runtimeStep(shell::ShellContext* context, const PreparationWork& work, const std::filesystem::path& root) {
  std::filesystem::path javaBin = javaBinPath();
  std::error_code error;
  if (std::filesystem::exists(javaBin, error) || error) return okStatus();
  emitLoader(context, "jre", "Java runtime", "Fetching — was purged or missing", 0);
  Status installed = work.ensureRuntime(root, javaBin, loaderSink(context, "jre"));
  if (!installed) {
    emitLoader(context, "jre", "Java runtime", installed.message(), 100, true, installed.message());
    return installed.error().wrap("JRE fetch failed");
  }
  emitLoader(context, "jre", "Java runtime", "Installed · Temurin 21", 100, true);
  return okStatus();
}

// Without the launcher document the last verified client is used: this is
// how Play works offline.
Status clientStep(shell::ShellContext* context, const PreparationWork& work, const std::filesystem::path& root) {
  emitLoader(context, "client", "Talvo.jar", "Checking for updates", 0);
  Result<service::LauncherPayloadFull> fetched = work.fetchDocument();
  const service::LauncherPayloadFull* document = fetched.ok() ? &fetched.value() : nullptr;
  Result<install::ClientReady> ready =
      work.ensureClient(root, clientJarPath(), document, loaderSink(context, "client"));
  if (!ready) {
    logLine("PlayGame: Talvo client verification/update failed: " + ready.message());
    emitLoader(context, "client", "Talvo.jar", ready.message(), 100, true, ready.message());
    return ready.error().wrap("Talvo.jar verification failed");
  }
  emitLoader(context, "client", "Talvo.jar", clientReadyDetail(*ready, document, work.localClientVersion(root)), 100,
             true);
  return okStatus();
}

Status cacheStep(shell::ShellContext* context, const PreparationWork& work) {
  Status ready = work.ensureCache(loaderSink(context, "cache"));
  if (!ready) {
    emitLoader(context, "cache", "Game cache", ready.message(), 100, true, ready.message());
    return ready.error().wrap("game cache root failed");
  }
  emitLoader(
      context, "cache", "Game cache",
      work.cacheLooksPopulated() ? "Client-managed · local cache present" : "Client-managed · hydrates on launch", 100,
      true);
  return okStatus();
}

}  // namespace

Status preparePlay(shell::ShellContext* context, const PreparationWork& work) {
  // Without a home directory there is no install root to prepare; nothing is
  // installed into a temporary stand-in.
  if (Status root = ensureInstallRoot(); !root) return root;
  std::filesystem::path root = installRoot();
  if (Status runtime = runtimeStep(context, work, root); !runtime) return runtime;
  if (Status client = clientStep(context, work, root); !client) return client;
  return cacheStep(context, work);
}

}  // namespace talvo
