// talvo-launcher: the desktop launcher's window program.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/config/launcher_log.h"
#include "app/config/patterns.h"
#include "app/launcher.h"
#include "base/large_blocks.h"
#include "base/paths.h"
#include "build_settings.h"
#include "desktop/app_icon_season.h"
#include "frontend/frontend_files.h"
#include "identity/handoff_client.h"
#include "identity/play_token.h"
#include "shell/gtk/window_shell.h"

namespace {

// WebKitWebDriver starts the program with its inspector server address in the
// environment; only then, and only in development builds, may it drive us.
bool automationRequested() {
  return talvo::build::kDevelopmentBuild && std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  talvo::mapLargeBlocksSeparately();  // before any thread: a page's large message must not pile up in the heap
  // Everything the launcher keeps (configuration, log, hand-off port, game)
  // lives under the home directory; without one it keeps nothing and, rather
  // than run half-blind, does not start.
  if (talvo::installRoot().empty()) {
    std::fprintf(stderr, "talvo-launcher: %s\n", talvo::kNoHomeDirectory);
    return 1;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  talvo::identity::parsePlayTokenFromArgs(args);
  // One launcher per user: a second start hands its link (or a wake request)
  // to the running one and ends before it opens a window.
  if (talvo::identity::handOffToRunningInstance(args)) return 0;

  talvo::processPatterns();  // compiled once, before any task can need them
  // Process-lifetime object: tasks of bound calls may still run at exit.
  auto* launcher = new talvo::Launcher();
  talvo::App& app = launcher->app;

  std::string season = talvo::currentAppIconSeason();
  auto icon = talvo::frontendFiles().read("assets/icons/" + season + ".png");
  if (!icon) {
    std::fprintf(stderr, "bundled Talvo icon missing: %s.%s\n", season.c_str(), "png");
    std::abort();
  }

  talvo::shell::ShellOptions options;
  options.title = "Talvo Launcher";
  options.width = 1024;
  options.height = 700;
  options.background = {15, 16, 18, 255};
  options.iconPng = std::move(*icon);
  options.programName = "talvo";
  options.pageHandler = talvo::launcherPageHandler();
  options.frameUrls = {std::string(talvo::build::kWebOrigin) + "/map"};
  options.methods = app.boundMethods();
  options.allowAutomation = automationRequested();
  options.onStartup = [&app](talvo::shell::ShellContext& ctx) { app.startup(ctx); };
  options.onPageReady = [&app](talvo::shell::ShellContext& ctx) { app.pageReady(ctx); };
  options.onShutdown = [&app](talvo::shell::ShellContext& ctx) { app.shutdown(ctx); };
  options.onCloseRequest = [&app](talvo::shell::ShellContext&) { return app.RequestClose() == "hidden"; };
  if (talvo::build::kDevelopmentBuild) {
    options.devConnectTo = talvo::build::kDevConnectTo;
    options.devCaFile = talvo::build::kDevCaFile;
    options.devLog = [](const std::string& line) { talvo::logLine(line); };
    options.onFirstCall = [](const std::string& method) { talvo::logLine("shell: first page call " + method); };
  }

  talvo::Status status = talvo::shell::runShell(std::move(options));
  if (!status.ok()) {
    std::fprintf(stderr, "talvo-launcher: %s\n", status.message().c_str());
    return 1;
  }
  std::fflush(nullptr);
  // Detached tasks (a watched game, a pending request) end with the process.
  std::_Exit(0);
}
