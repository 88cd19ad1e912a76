// The process's current configuration and its persistence: "config.json" in
// the install root for the settings, two credential-store items for the
// secrets (the sign-in token and the Spotify token pair).
//
// Locking: the configuration lock guards the current record and serialises
// the file writes, so each save writes one consistent copy. It is held only
// for in-memory work and the file write, never while the credential-store
// tool runs (which may take 5 seconds): readers of the configuration never
// wait behind the Secret Service. The keyring lock serialises the credential
// items; whoever holds it applies the secrets of the latest save, so the
// items always end up as the last save left the configuration. Lock order:
// keyring lock, then configuration lock.
//
// Threads: every member may be called from any thread except where noted.
// Never call a locking member from inside update(): the lock is not
// recursive. Change a field with update() and then persist with
// saveCurrent() (or saveConfig(current())), holding nothing across the call.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

#include "app/config/credential_sync.h"
#include "app/config/launcher_config.h"
#include "base/result.h"
#include "identity/token_store.h"

namespace talvo {

// Install root / "config.json".
std::filesystem::path configPath();
// Install root / "launcher-next-update-attempts.json", a leftover of earlier
// versions.
std::filesystem::path updateAttemptsPath();
// Deletes the update-attempts file; failure (also absence) is ignored.
void resetUpdateAttempts();

// The file half of a save, taking no lock: writes `config` (with Username
// emptied when RememberMe is false) to configPath(), creating the install
// root (0700) when missing. Errors: "create launcher configuration
// directory: …", "write launcher configuration: …". The caller serialises,
// normally by holding the configuration lock (inside update()).
Status writeLauncherConfig(const LauncherConfig& config);

class ConfigStore {
 public:
  // Both items must outlive the store. `tokenItem` holds the sign-in token,
  // `spotifyItem` the Spotify token pair.
  ConfigStore(LauncherTokenStore& tokenItem, LauncherTokenStore& spotifyItem);
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  // Reads the file, migrates secrets found in files of earlier versions into
  // the credential store (rewriting the file without them), loads the secrets
  // from the credential store, makes the result current and returns a copy.
  // Never fails: every problem falls back to defaults. Called once at start-up
  // before anything else reaches the store; it must not run inside update().
  LauncherConfig loadConfig();

  // Persists `config`: the file, then the credential items. Never fails;
  // failures go to the launcher log. Takes the configuration lock, then the
  // keyring lock (not both at once).
  void saveConfig(const LauncherConfig& config);
  // Persists the current configuration, copied under the same lock hold, so a
  // concurrent change can't be overwritten by an older copy.
  void saveCurrent();

  // The credential half of a save, for the current configuration: the
  // sign-in token is stored when RememberMe is on and a token exists and
  // removed when RememberMe is off or the token was cleared; the Spotify
  // item follows the token pair. The tool runs only for a real change, and a
  // secret whose lookup failed at start is never deleted for that reason.
  // A failed store is logged, a failed delete is retried at the next save.
  // Must not be called inside update().
  void saveCredentials();

  // The install UUID of the current configuration; when there is none, one
  // is generated and the configuration saved. Takes the lock.
  std::string ensureInstallUUID();

  // A copy of the current configuration, taken under the lock.
  LauncherConfig current() const;

  // Runs fn(LauncherConfig&) on the current configuration under the lock and
  // returns what fn returns. fn may call writeLauncherConfig (which takes no
  // lock), nothing else of the store.
  template <class Fn>
  decltype(auto) update(Fn&& fn) {
    std::lock_guard<std::mutex> hold(lock_);
    return std::forward<Fn>(fn)(current_);
  }

 private:
  // The secrets a configuration asks the credential store to hold.
  struct WantedSecrets {
    std::string token;         // "" means no item
    bool forgetToken = false;  // remember-me is off: the player asked not to keep it
    std::string spotify;       // "" means no item
  };
  static WantedSecrets wantedSecrets(const LauncherConfig& config);

  void writeLocked(const LauncherConfig& config);  // requires lock_
  void applyWantedSecrets();                       // takes keyringLock_, then lock_ briefly

  mutable std::mutex lock_;  // the configuration lock
  LauncherConfig current_;   // guarded by lock_
  WantedSecrets wanted_;     // guarded by lock_: what the latest save asked for

  std::mutex keyringLock_;          // serialises the credential items
  CredentialItemSync tokenItem_;    // guarded by keyringLock_
  CredentialItemSync spotifyItem_;  // guarded by keyringLock_
};

}  // namespace talvo
