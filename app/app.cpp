#include "app/app.h"

#include "app/config/launcher_log.h"
#include "app/config/version.h"
#include "base/paths.h"
#include "desktop/app_icon_clock.h"
#include "service/request_headers.h"
#include "shell/process_context.h"

namespace talvo {

App::App(ConfigStore& config, GameState& game) : config_(config), game_(game) {}

App::~App() { liveness_->end(); }

std::string App::RequestClose() {
  bool hide = game_.running.load() || config_.current().CloseAction == "tray";
  if (!hide) return "quit";
  if (auto* ctx = context()) ctx->hideWindow();
  return "hidden";
}

void App::ShowWindow() {
  if (auto* ctx = context()) ctx->showWindow();
}

void App::SetLastTab(std::string tab) {
  if (tab.empty()) return;
  bool changed = false;
  config_.update([&](LauncherConfig& config) {
    if (config.LastTab != tab) {
      config.LastTab = tab;
      changed = true;
    }
  });
  // Only a real change is worth a write of the file.
  if (changed) config_.saveCurrent();
}

std::string App::LastTab() { return config_.current().LastTab; }

std::string App::Version() { return kLauncherVersion; }

void App::startup(shell::ShellContext& context) {
  ctx_.store(&context);
  shell::setProcessContext(&context);
  // Requests identify the installation from the current configuration.
  service::useConfigIdentity(config_);
  // The install root is made here, before anything is kept in it, so it is
  // the user's alone; without a home directory nothing is kept at all.
  (void)ensureInstallRoot();
  config_.loadConfig();
  config_.ensureInstallUUID();
  if (Status bridge = bridge_->startIPCBridge(); !bridge.ok()) {
    logLine("startup: startIPCBridge failed: " + bridge.message());
  }
  if (auto listener = identity::startHandoffListener(context)) {
    handoff_ = std::move(*listener);
  } else {
    logLine("startup: startHandoffListener failed: " + listener.message());
  }
}

void App::pageReady(shell::ShellContext& context) {
  std::lock_guard lock(appIconMu_);
  if (appIconCancel_) return;  // a reload of the page: the clock already runs
  appIconCancel_ = desktop::startAppIconClock(desktop::realAppIconSteps(context));
}

void App::shutdown(shell::ShellContext&) {
  std::function<void()> cancel;
  {
    std::lock_guard lock(appIconMu_);
    cancel = std::move(appIconCancel_);
  }
  if (cancel) cancel();
  // A launcher on its way out takes no more hand-offs, and its port file
  // goes with it so no later start is sent there.
  handoff_.reset();
  config_.saveCurrent();
}

Status App::openInspector() {
  shell::ShellContext* context = ctx_.load();
  if (context == nullptr) return Error("developer tools are only available in the Windows launcher");
  return context->openInspector();
}

}  // namespace talvo
