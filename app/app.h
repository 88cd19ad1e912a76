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

#include "app/config/config_store.h"
#include "app/config/settings.h"
#include "app/liveness.h"
#include "app/support_sources.h"
#include "base/paths.h"
#include "base/result.h"
#include "build_settings.h"
#include "desktop/desktop_area.h"
#include "desktop/news_area.h"
#include "desktop/spotify_area.h"
#include "identity/account_area.h"
#include "identity/handoff_listener.h"
#include "identity/permission_area.h"
#include "identity/session_state.h"
#include "identity/sign_in_requests.h"
#include "identity/user.h"
#include "install/install_paths.h"
#include "install/purge.h"
#include "service/launcher_status.h"
#include "session/game_state.h"
#include "session/game_supervision.h"
#include "session/ipc_bridge.h"
#include "session/log_area.h"
#include "shell/binding.h"
#include "shell/shell_context.h"
#include "studio/definition_area.h"
#include "studio/drop_area.h"
#include "studio/npc_area.h"
#include "studio/placement_area.h"
#include "studio/repack_area.h"
#include "studio/sprite_area.h"
#include "studio/stores_area.h"
#include "studio/studio_area.h"
#include "studio/texture_area.h"
#include "support/map_editor_area.h"
#include "support/server_area.h"
#include "support/support_area.h"

namespace talvo {

class App {
 public:
  App(ConfigStore& config, GameState& game);
  // Waits for the bridge's calls into App in flight and cuts off later ones.
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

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

  // Brings the machine into a playable state (app_preparation.cpp): five rows
  // reported as "loader:progress"; returns when all have ended, never failing.
  Status RunPostLoginFlow();

  // Play (app_play.cpp). PlayGame admits one Play at a time, repairs the
  // runtime and the client, checks the cache root, then starts the game and
  // returns; "game:started" and "game:stopped" tell the rest.
  Status PlayGame();
  // Kills the running game; nothing when none runs.
  Status StopGame();
  bool IsGameRunning();

  // Purges (app_purge.cpp): refused while the game runs or a Play prepares.
  // They never reject; every failure travels in the result.
  install::PurgeResult PurgeClientCache();
  install::PurgeResult PurgeClientJar();

  // The client bridge; startup() opens it, every launch hands the client a
  // fresh token for it.
  session::IpcBridge& bridge() { return *bridge_; }
  // Started on a task of its own after the game exits with a code other
  // than 0; by default the crash relay (notification and report). Set it before the first Play.
  void setCrashReport(session::CrashReport report);

  // The session state: the token and the signed-in user, for every area that
  // acts for the user.
  identity::SessionState& session() { return session_; }
  // Fresh permission checks for staff actions, and the device report.
  identity::PermissionArea& permissions() { return permissions_; }

  // --- Hooks (called by the shell) ---
  void startup(shell::ShellContext& context);
  // The page has loaded (after every load): starts the icon clock once.
  void pageReady(shell::ShellContext& context);
  void shutdown(shell::ShellContext& context);

  // The declarative table of every bound method.
  shell::MethodTable boundMethods();

  // Opens the window's web inspector (development builds only).
  Status openInspector();

  // The start-up context, or nothing before start-up ran.
  shell::ShellContext* context() const { return ctx_.load(); }

 private:
  std::atomic<shell::ShellContext*> ctx_{nullptr};
  std::mutex appIconMu_;                 // guards appIconCancel_
  std::function<void()> appIconCancel_;  // stops the icon clock; empty until the page is ready

  ConfigStore& config_;
  GameState& game_;
  identity::SessionState session_{config_};

  // Areas: each later group of bound methods is an object of its own, in its
  // subsystem's folder, with its own method table; App only owns it (after
  // what it needs, so it is built later and destroyed earlier) and merges
  // its table in boundMethods(). Areas never include this header.
  identity::AccountArea account_{session_};
  identity::PermissionArea permissions_{session_, javaBinPath()};
  desktop::DesktopArea desktop_{config_, [this] { return context(); }};
  desktop::NewsArea news_{desktop::launcherAssetProxy(), build::kApiOrigin, build::kWebOrigin};
  support::ServerArea server_{session_, permissions_, [this] { return openInspector(); }};
  support::MapEditorArea mapEditors_{session_, [this] { return context(); }, installRoot(), javaBinPath()};
  desktop::SpotifyArea spotify_{config_,
                                session_,
                                desktop::launcherAssetProxy().spotifyArt(),
                                [this] { return context(); },
                                {.accountsOrigin = build::kSpotifyAccountsOrigin,
                                 .apiOrigin = build::kSpotifyApiOrigin,
                                 .clientIdFile = installRoot() / "spotify.json"}};
  studio::StudioArea studio_{session_};
  studio::NpcArea npcs_{session_};
  studio::DefinitionArea definitions_{session_};
  studio::StoresArea stores_{session_};
  studio::TextureArea textures_{session_, [this] { return context(); }};
  studio::SpriteArea sprites_{session_, [this] { return context(); }};
  studio::RepackArea repack_{session_, [this] { return context(); }};
  studio::DropArea drops_{session_};
  studio::PlacementArea placements_{session_};
  support::SupportArea support_{session_, launcherReportSources(), [this] { return bridge().sessionUUID(); }};
  session::LogArea logs_{[this] { return context(); }, [this] { return session_.token(); },
                         std::string(build::kApiOrigin) + "/api/launcher/log-upload/chunk"};
  std::unique_ptr<identity::HandoffListener> handoff_;  // set by startup(), ended by shutdown()

  // Play's last step, under the launch lock: the final checks, the bridge,
  // the command line, the process and its watcher (app_play.cpp).
  Status launchPreparedGame(shell::ShellContext* context);
  std::shared_ptr<session::IpcBridge> makeBridge();  // app_bridge.cpp

  std::mutex crashReportMu_;  // guards crashReport_
  session::CrashReport crashReport_;
  std::shared_ptr<Liveness> liveness_ = std::make_shared<Liveness>();
  std::shared_ptr<session::IpcBridge> bridge_ = makeBridge();  // after session_ and liveness_: its hooks use both
};

}  // namespace talvo
