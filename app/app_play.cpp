// Play: the front end's main action, and the running game's controls.
#include <sys/stat.h>

#include <string_view>

#include "app/app.h"
#include "app/config/launcher_log.h"
#include "app/play_preparation.h"
#include "base/paths.h"
#include "build_settings.h"
#include "desktop/desktop_notifications.h"
#include "install/client_install.h"
#include "install/file_digest_memo.h"
#include "install/install_paths.h"
#include "session/crash_relay.h"
#include "session/java_command.h"
#include "session/play_request.h"

namespace talvo {
namespace {

bool examinable(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// "api.talvo.test" of "https://api.talvo.test[:port]".
std::string apiHost() {
  std::string_view origin = build::kApiOrigin;
  origin.remove_prefix(origin.find("://") + 3);
  return std::string(origin.substr(0, origin.find(':')));
}

// The notification and, for a signed-in player, the report to the services.
session::CrashReport crashRelayReport(identity::SessionState& session) {
  return [&session](int exitCode, std::chrono::system_clock::time_point started) {
    logLine("game: unclean exit (code=" + std::to_string(exitCode) + ")");
    session::CrashRelay relay;
    relay.installRoot = installRoot();
    relay.launcherLog = logPath();
    relay.url = std::string(build::kApiOrigin) + "/api/launcher/crash-relay";
    relay.token = [&session] { return session.token(); };
    relay.clientVersion = [root = relay.installRoot] { return install::readLocalClientVersion(root); };
    relay.notify = desktop::showToast;
    session::reportJVMCrash(relay, exitCode, started);
  };
}

}  // namespace

Status App::PlayGame() {
  if (Status admitted = session::beginPlayRequest(game_); !admitted) return admitted;
  session::PlayRequestScope request(game_);
  // Every launch reads the client once; digests remembered from earlier
  // Plays or installs are not reused.
  install::clientDigestMemo().forget();
  shell::ShellContext* ctx = context();
  if (Status prepared = preparePlay(ctx, launcherPreparationWork()); !prepared) return prepared;
  return launchPreparedGame(ctx);
}

Status App::launchPreparedGame(shell::ShellContext* ctx) {
  std::lock_guard lock(game_.launchMu);
  if (game_.running.load()) return Error("game is already running");
  std::filesystem::path root = installRoot();
  std::filesystem::path javaBin = javaBinPath();
  std::filesystem::path clientPath = clientJarPath();
  if (!examinable(javaBin)) {
    return Error("Java runtime not found at " + javaBin.string() + " — Play first to repair the bundled runtime");
  }
  if (!examinable(clientPath)) {
    return Error("Talvo.jar not found at " + clientPath.string() +
                 " — Play first to trigger ensureClient (downloads from " + apiHost() + "/Talvo.jar)");
  }
  if (Status verified = install::verifyClientForLaunch(root, clientPath); !verified) return verified;

  // The game runs without a bridge when it can't be opened; it only loses
  // the log stream.
  if (Status bridge = bridge_->startIPCBridge(); !bridge) {
    logLine("PlayGame: startIPCBridge failed: " + bridge.message());
  }
  std::vector<std::string> argv =
      session::javaCommandLine(javaBin, clientPath, config_.current(), bridge_->launchCredentials());

  // The client must still be the file verified above: the last look before
  // the start, which reads nothing while it is.
  if (Status same = install::reconfirmClientForLaunch(root, clientPath); !same) return same;

  session::EventSink emit;
  if (ctx != nullptr) emit = [ctx](const std::string& event, const Json& payload) { ctx->emit(event, payload); };
  session::CrashReport crashReport;
  {
    std::lock_guard reportLock(crashReportMu_);
    crashReport = crashReport_ ? crashReport_ : crashRelayReport(session_);
  }
  return session::startGame(game_, argv, root, std::move(emit), std::move(crashReport));
}

Status App::StopGame() { return session::stopGame(game_); }

bool App::IsGameRunning() { return game_.running.load(); }

void App::setCrashReport(session::CrashReport report) {
  std::lock_guard lock(crashReportMu_);
  crashReport_ = std::move(report);
}

}  // namespace talvo
