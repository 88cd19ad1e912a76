// App: the one application object. Its bound methods are the page's whole
// interface to the native side (the table is in app_methods.cpp); its hooks
// are called by the shell. Exactly one exists per process, created before
// the window; it lives until the process ends.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/config_store.h"
#include "app/settings.h"
#include "base/result.h"
#include "identity/handoff_listener.h"
#include "identity/session_state.h"
#include "identity/sign_in_requests.h"
#include "identity/user.h"
#include "service/launcher_status.h"
#include "session/game_state.h"
#include "shell/binding.h"
#include "shell/shell_context.h"

namespace talvo {

class App {
 public:
  App(ConfigStore& config, GameState& game);

  // --- Bound methods (any worker thread) ---
  // The close button's question: "hidden" while a game runs or when the
  // close action is "tray" (the window is hidden), "quit" otherwise.
  std::string RequestClose();
  // Shows and un-minimises the window; does nothing before start-up.
  void ShowWindow();
  // Remembers the page's open tab; saves only when it changed.
  void SetLastTab(std::string tab);
  std::string LastTab();
  std::string Version();

  // The launcher document and update status (app_service.cpp).
  service::LauncherStatus GetLauncherStatus();
  Result<service::UpdateStatus> CheckForUpdate();
  Status PerformSelfUpdate();

  // Settings (app_settings.cpp).
  LauncherSettings LoadConfig();
  Result<LauncherSettings> SaveSettings(Json settings);
  // Exports the appearance as a theme file chosen in a save dialog; the
  // path written, empty when the dialog was cancelled.
  Result<std::string> SaveAppearanceTheme(std::string themeText);

  // Sign-in, deep links and hand-off (app_identity.cpp). The sign-in methods
  // never reject: their failures travel in the LoginResult.
  identity::LoginResult Login(std::string email, std::string password, std::string verifySession, bool rememberMe);
  identity::LoginResult VerifyTwoFA(std::string challenge, std::string code, bool rememberMe);
  Result<identity::BrowserPairStart> StartBrowserPair(std::string challenge);
  identity::LoginResult PollBrowserPair(std::string deviceCode);
  identity::LoginResult RevalidateStoredToken();
  Status Logout();
  identity::LoginResult Register(std::string name, std::string email, std::string gameUsername, std::string password,
                                 std::string verifySession);
  Result<Json> VerifyStart();
  Result<std::string> VerifyPoll(std::string session);
  identity::LoginResult ConsumeDeepLink();
  Status OpenExternal(std::string url);
  Status OpenWithHandoff(std::string target);

  // The session state: the token and the signed-in user, for every area that
  // acts for the user.
  identity::SessionState& session() { return session_; }

  // --- Hooks (called by the shell) ---
  void startup(shell::ShellContext& context);
  void shutdown(shell::ShellContext& context);

  // The declarative table of every bound method.
  shell::MethodTable boundMethods();

  // The start-up context, or nothing before start-up ran.
  shell::ShellContext* context() const { return ctx_.load(); }

 private:
  std::atomic<shell::ShellContext*> ctx_{nullptr};
  std::mutex appIconMu_;                 // guards appIconCancel_
  std::function<void()> appIconCancel_;  // stops the icon clock; empty until the page is ready
  std::mutex mapEditorMu_;               // serialises external map-editor launches

  ConfigStore& config_;
  GameState& game_;
  identity::SessionState session_{config_};
  std::unique_ptr<identity::HandoffListener> handoff_;  // set once by startup(); lives as long as App
};

}  // namespace talvo
