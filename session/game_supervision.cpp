#include "session/game_supervision.h"

#include "app/config/launcher_log.h"
#include "base/detached_task.h"

namespace talvo::session {
namespace {

void startCrashReport(const CrashReport& crashReport, int exitCode, std::chrono::system_clock::time_point started) {
  if (!crashReport) return;
  if (Status report = startDetachedTask([crashReport, exitCode, started] { crashReport(exitCode, started); });
      !report) {
    logLine("game: crash report not started: " + report.message());
  }
}

}  // namespace

Status startGame(GameState& game, const std::vector<std::string>& argv, const std::filesystem::path& workingDirectory,
                 EventSink emit, CrashReport crashReport) {
  auto process = GameProcess::start(argv, workingDirectory);
  if (!process) return process.error().wrap("could not spawn Java");
  std::shared_ptr<GameProcess> started = *process;
  auto startTime = std::chrono::system_clock::now();
  game.running.store(true);
  game.process.store(started);
  logLine("launched game: pid=" + std::to_string(started->pid()));
  if (emit) emit("game:started", Json{{"pid", started->pid()}});
  Status watching = startDetachedTask([&game, emit, started, startTime, crashReport = std::move(crashReport)] {
    watchGame(game, emit, started, startTime, crashReport);
  });
  if (!watching) {
    // Without a watcher nobody would ever see the end: follow it here instead
    // of leaving the state "running" for good.
    logLine("game: watcher not started: " + watching.message());
    (void)started->kill();
    watchGame(game, emit, started, startTime, nullptr);
  }
  return okStatus();
}

void watchGame(GameState& game, const EventSink& emit, const std::shared_ptr<GameProcess>& process,
               std::chrono::system_clock::time_point started, const CrashReport& crashReport) {
  GameProcess::Exit exit = process->wait();
  // The handle goes before the flag: once the flag is clear a new launch may
  // store its own process, which must not be emptied here.
  std::shared_ptr<GameProcess> ours = process;
  game.process.compare_exchange_strong(ours, nullptr);
  game.running.store(false);
  std::string error = exit.error.empty() ? "ok" : exit.error;
  logLine("game exited: code=" + std::to_string(exit.code) + " err=" + error);
  if (exit.code != 0) startCrashReport(crashReport, exit.code, started);
  if (emit) emit("game:stopped", Json{{"exit_code", exit.code}, {"error", error}});
}

Status stopGame(GameState& game) {
  std::shared_ptr<GameProcess> process = game.process.load();
  if (!process) return okStatus();
  logLine("stopping game: pid=" + std::to_string(process->pid()));
  return process->kill();
}

}  // namespace talvo::session
