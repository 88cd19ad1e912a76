/*
 * Runs the five preparation rows on threads of their own, each reporting through emitLoader. The
 * launcher row fetches the document and hands it to the client row through a shared promise; the
 * other rows work alone. Each row function ends with a final emission on each of its paths, and
 * startRow turns an escaping exception into that final emission. runPreparationFlow joins every
 * thread before it returns, so the rows' references to `work` and `context` stay valid.
 */
#include "app/preparation_flow.h"

#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "app/config/launcher_log.h"
#include "app/config/version.h"
#include "app/loader_progress.h"
#include "base/paths.h"
#include "install/cache_check.h"
#include "install/client_install.h"
#include "install/install_cleanup.h"
#include "install/install_paths.h"
#include "install/runtime_install.h"
#include "service/launcher_fetch.h"

namespace talvo {
namespace {

using DocumentRef = std::shared_ptr<const service::LauncherPayloadFull>;

// The rows' keys and titles, in the order they start.
constexpr std::pair<const char*, const char*> kRows[] = {
    {"cleanup", "Cleanup"},  {"launcher", "Launcher update"}, {"jre", "Java runtime"},
    {"client", "Talvo.jar"}, {"cache", "Game cache"},
};

// The failure shape shared by the rows that can fail: one log line naming
// the operation, one emission with the row's prefix, then the final one.
void failRow(shell::ShellContext* context, const std::string& loader, const std::string& title,
             const std::string& operation, const std::string& prefix, const std::string& error) {
  logLine(operation + ": " + error);
  // The row gets two emissions at 100: a non-final one with the prefixed text, then the final one
  // with the bare error as both detail and err.
  emitLoader(context, loader, title, prefix + error, 100);
  emitLoader(context, loader, title, error, 100, true, error);
}

void cleanupRow(shell::ShellContext* context, const PreparationWork& work) {
  int removed = work.cleanup(installRoot(), loaderSink(context, "cleanup"));
  // For removed 3 this gives "Done · 3 stale file(s) removed", then the final "3 file(s) removed".
  // For 0 it gives "Nothing to do", then "0 file(s) removed".
  emitLoader(context, "cleanup", "Cleanup",
             removed > 0 ? "Done · " + std::to_string(removed) + " stale file(s) removed" : "Nothing to do", 100);
  emitLoader(context, "cleanup", "Cleanup", std::to_string(removed) + " file(s) removed", 100, true);
}

void launcherRow(shell::ShellContext* context, const PreparationWork& work, std::promise<DocumentRef>& handOver) {
  emitLoader(context, "launcher", "Launcher update", "Checking…", 0);
  auto document = work.fetchDocument();
  if (!document) {
    // Answered before any emission, so the waiting client row is released first; nullptr means no
    // document.
    handOver.set_value(nullptr);
    emitLoader(context, "launcher", "Launcher update", "Offline — using cached version", 100);
    emitLoader(context, "launcher", "Launcher update", document.message(), 100, true, document.message());
    return;
  }
  // The document goes into a shared const object, so the client row can keep it after this row
  // ends.
  handOver.set_value(std::make_shared<const service::LauncherPayloadFull>(std::move(*document)));
  std::string detail = std::string("Up to date · v") + kLauncherVersion;
  emitLoader(context, "launcher", "Launcher update", detail, 100);
  emitLoader(context, "launcher", "Launcher update", detail, 100, true);
}

void runtimeRow(shell::ShellContext* context, const PreparationWork& work) {
  Status installed = work.ensureRuntime(installRoot(), javaBinPath(), loaderSink(context, "jre"));
  if (!installed) {
    // Logs "ensureJRE: <error>" and ends the row.
    failRow(context, "jre", "Java runtime", "ensureJRE", "Install failed — ", installed.message());
    return;
  }
  emitLoader(context, "jre", "Java runtime", "Installed · Temurin 21", 100, true);
}

void clientRow(shell::ShellContext* context, const PreparationWork& work, std::future<DocumentRef> handOver) {
  emitLoader(context, "client", "Talvo.jar", "Waiting for server payload", 0);
  DocumentRef document;
  try {
    // Blocks until the launcher row answers. A promise destroyed unanswered raises future_error
    // here, which leaves `document` null.
    document = handOver.get();
  } catch (const std::future_error&) {
    // The launcher row ended without a document: the same as offline.
  }
  if (!document) {
    // Offline: the client files are not examined at all.
    emitLoader(context, "client", "Talvo.jar", "Offline — using cached version", 100);
    // Offline ends the client row as failed, with "offline" as both detail and err, although no
    // client check ran.
    emitLoader(context, "client", "Talvo.jar", "offline", 100, true, "offline");
    return;
  }
  // The DocumentRef held here owns the document for the whole call.
  Result<install::ClientReady> ready =
      work.ensureClient(installRoot(), clientJarPath(), document.get(), loaderSink(context, "client"));
  if (!ready) {
    failRow(context, "client", "Talvo.jar", "ensureClient", "Download failed — ", ready.message());
    return;
  }
  emitLoader(context, "client", "Talvo.jar",
             clientReadyDetail(*ready, document.get(), work.localClientVersion(installRoot())), 100, true);
}

void cacheRow(shell::ShellContext* context, const PreparationWork& work) {
  emitLoader(context, "cache", "Game cache", "Checking local cache root", 0);
  Status ready = work.ensureCache(loaderSink(context, "cache"));
  if (!ready) {
    failRow(context, "cache", "Game cache", "ensureCache", "Cache root failed — ", ready.message());
    return;
  }
  emitLoader(
      context, "cache", "Game cache",
      work.cacheLooksPopulated() ? "Client-managed · local cache present" : "Client-managed · hydrates on launch", 100,
      true);
}

// Runs one row so that it ends with a final emission on every path: an
// unexpected exception becomes the row's error instead of ending the process.
template <typename Row>
std::thread startRow(shell::ShellContext* context, std::string loader, std::string title, Row row) {
  // The lambda is mutable so that row's captures, such as the client row's future, can be moved
  // out when it runs.
  return std::thread([context, loader = std::move(loader), title = std::move(title), row = std::move(row)]() mutable {
    try {
      row();
    } catch (const std::exception& e) {
      // The exception text becomes the final emission's detail and err, after a log line "<loader>
      // row: <text>".
      std::string error = e.what();
      logLine(loader + " row: " + error);
      emitLoader(context, loader, title, error, 100, true, error);
    }
  });
}

}  // namespace

std::string readyClientVersion(const service::LauncherPayloadFull* document, const std::string& localVersion) {
  // A document version "2.1" wins over a local "2.0". With no document and an empty local version
  // the result is "installed".
  if (document != nullptr && !document->Client.Version.empty()) return document->Client.Version;
  if (!localVersion.empty()) return localVersion;
  return "installed";
}

std::string clientReadyDetail(const install::ClientReady& ready, const service::LauncherPayloadFull* document,
                              const std::string& localVersion) {
  // For ready.version "", document version "5.0", updateError "timeout" and wantedVersion "5.1",
  // the text is "Ready · v5.0 — update to v5.1 failed: timeout".
  std::string text = "Ready · v" + (ready.version.empty() ? readyClientVersion(document, localVersion) : ready.version);
  if (!ready.updateError.empty()) {
    text += " — update";
    if (!ready.wantedVersion.empty()) text += " to v" + ready.wantedVersion;
    text += " failed: " + ready.updateError;
  }
  return text;
}

PreparationWork launcherPreparationWork() {
  return {
      .cleanup = install::cleanupInstallDir,
      .fetchDocument = [] { return service::fetchLauncherAPIFull(); },
      .ensureRuntime = install::ensureJRE,
      .ensureClient = install::ensureClient,
      .ensureCache = install::ensureCache,
      .cacheLooksPopulated = [] { return install::cacheLooksPopulated(install::clientCacheDir()); },
      .localClientVersion = install::readLocalClientVersion,
  };
}

void runPreparationFlow(shell::ShellContext* context, const PreparationWork& work) {
  // Without a home directory nothing is installed anywhere: every row ends
  // with the reason at once.
  if (installRoot().empty()) {
    // No thread is started: each of the five rows ends at once, with kNoHomeDirectory as both
    // detail and err.
    for (const auto& [loader, title] : kRows) {
      emitLoader(context, loader, title, kNoHomeDirectory, 100, true, kNoHomeDirectory);
    }
    return;
  }
  (void)ensureInstallRoot();

  // The client row waits for the launcher row's document; it is answered
  // exactly once, with nothing when the document could not be had.
  auto handOver = std::make_shared<std::promise<DocumentRef>>();
  // The future is taken here, once, before the promise is shared with the launcher thread.
  std::future<DocumentRef> document = handOver->get_future();

  std::vector<std::thread> rows;
  rows.push_back(startRow(context, "cleanup", "Cleanup", [context, &work] { cleanupRow(context, work); }));
  rows.push_back(startRow(context, "launcher", "Launcher update", [context, &work, handOver] {
    try {
      launcherRow(context, work, *handOver);
    } catch (...) {
      // Release the client row before the failure is reported.
      try {
        // If launcherRow had already answered, set_value throws future_error, which is swallowed.
        // Either way the client row is not left waiting.
        handOver->set_value(nullptr);
      } catch (const std::future_error&) {
      }
      // Rethrown so startRow's handler gives the launcher row its final emission.
      throw;
    }
  }));
  rows.push_back(startRow(context, "jre", "Java runtime", [context, &work] { runtimeRow(context, work); }));
  // The future is moved into the client thread, and from there into clientRow.
  rows.push_back(startRow(context, "client", "Talvo.jar", [context, &work, document = std::move(document)]() mutable {
    clientRow(context, work, std::move(document));
  }));
  rows.push_back(startRow(context, "cache", "Game cache", [context, &work] { cacheRow(context, work); }));
  // All five threads are joined, so the function returns only after each row has ended.
  for (auto& row : rows) row.join();
}

}  // namespace talvo
