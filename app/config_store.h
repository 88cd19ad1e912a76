// The process's current configuration and its persistence: "config.json" in
// the install root for the settings, two credential-store items for the
// secrets (the sign-in token and the Spotify token pair).
//
// Locking: one mutex, the configuration lock, guards the current record and
// serialises every save, so saves never interleave and each writes one
// consistent copy. A save holds it for the whole run, credential-store calls
// included (each may take up to 5 seconds).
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

#include "app/launcher_config.h"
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
// root (0755) when missing. Errors: "create launcher configuration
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

  // Persists `config`: credential items first, then the file. Never fails;
  // failures go to the launcher log. Takes the configuration lock.
  void saveConfig(const LauncherConfig& config);
  // Persists the current configuration, copied under the same lock hold, so a
  // concurrent change can't be overwritten by an older copy.
  void saveCurrent();

  // The credential half of a save for the sign-in token, taking no lock:
  // stores the token when RememberMe is on and a token exists, deletes the
  // item otherwise. A failed store is logged, a failed delete ignored.
  void saveLauncherAuthorization(const LauncherConfig& config);

  // The install UUID of the current configuration; when there is none, one
  // is generated and the configuration saved. Takes the lock.
  std::string ensureInstallUUID();

  // A copy of the current configuration, taken under the lock.
  LauncherConfig current() const;

  // Runs fn(LauncherConfig&) on the current configuration under the lock and
  // returns what fn returns. fn may call writeLauncherConfig and
  // saveLauncherAuthorization (which take no lock), nothing else of the store.
  template <class Fn>
  decltype(auto) update(Fn&& fn) {
    std::lock_guard<std::mutex> hold(lock_);
    return std::forward<Fn>(fn)(current_);
  }

 private:
  void saveLocked(const LauncherConfig& config);  // requires lock_
  void saveSpotifyItem(const LauncherConfig& config, const char* failureContext);

  LauncherTokenStore& tokenItem_;
  LauncherTokenStore& spotifyItem_;
  mutable std::mutex lock_;  // the configuration lock
  LauncherConfig current_;   // guarded by lock_
};

}  // namespace talvo
