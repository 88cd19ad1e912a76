/*
 * Keeps the process's one current LauncherConfig and persists it, splitting each save between the
 * configuration file and two credential-store items. loadConfig reads the file, moves secrets
 * found there into the credential store, loads the secrets back and installs the result as
 * current. Saves go through saveLocked, which writes the token item, then the Spotify item, then
 * the file. One mutex guards the current record and serialises saves. writeLauncherConfig and
 * saveLauncherAuthorization take no lock, for callers already inside update().
 */
#include "app/config_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "app/atomic_file.h"
#include "app/json_fields.h"
#include "app/launcher_log.h"
#include "app/uuid.h"
#include "base/json.h"
#include "base/paths.h"

namespace talvo {
namespace {

// Reads in 16 KiB chunks and retries reads interrupted by a signal. An open or read failure gives
// nullopt, while an empty file gives an empty string.
std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[16384];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// The Spotify item holds both tokens as one secret: a one-line JSON object.
std::string encodeSpotifySecret(const LauncherConfig& config) {
  Json secret = {{"access_token", config.SpotifyAccessToken}, {"refresh_token", config.SpotifyRefreshToken}};
  return secret.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string loadTokenOrEmpty(LauncherTokenStore& item) {
  auto token = item.Load();
  return token ? *token : std::string();
}

// Any failure, also a secret of another shape, leaves both tokens empty.
void loadSpotifyTokens(LauncherTokenStore& item, LauncherConfig& config) {
  // The tokens are cleared first, so every early return leaves both of them empty.
  config.SpotifyAccessToken.clear();
  config.SpotifyRefreshToken.clear();
  auto secret = item.Load();
  if (!secret || secret->empty()) return;
  Json decoded = parseJsonQuietly(*secret);
  std::string access, refresh;
  // Both keys must be present as strings; if either is missing, the whole pair is dropped.
  if (!decoded.is_object() || !readString(decoded, "access_token", access) ||
      !readString(decoded, "refresh_token", refresh)) {
    return;
  }
  config.SpotifyAccessToken = access;
  config.SpotifyRefreshToken = refresh;
}

}  // namespace

std::filesystem::path configPath() { return installRoot() / "config.json"; }

std::filesystem::path updateAttemptsPath() { return installRoot() / "launcher-next-update-attempts.json"; }

void resetUpdateAttempts() {
  std::error_code ignored;
  std::filesystem::remove(updateAttemptsPath(), ignored);
}

Status writeLauncherConfig(const LauncherConfig& config) {
  LauncherConfig copy = config;
  // The copy lets the username be left out of the file when remember-me is off, without changing
  // the caller's record.
  if (!copy.RememberMe) copy.Username.clear();
  std::string bytes = encodeLauncherConfig(copy);
  std::filesystem::path root = installRoot();
  // Only the root itself is created; an existing directory is accepted.
  if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
    return Error(std::strerror(errno)).wrap("create launcher configuration directory");
  }
  if (Status written = writeLauncherFile(configPath(), bytes); !written) {
    return written.error().wrap("write launcher configuration");
  }
  return okStatus();
}

ConfigStore::ConfigStore(LauncherTokenStore& tokenItem, LauncherTokenStore& spotifyItem)
    : tokenItem_(tokenItem), spotifyItem_(spotifyItem) {}

LauncherConfig ConfigStore::loadConfig() {
  LauncherConfig config;
  std::optional<std::string> bytes = readWholeFile(configPath());
  if (!bytes) {
    // With no file the defaults stand, so the token is read only if RememberMe is on by default.
    if (config.RememberMe) config.Token = loadTokenOrEmpty(tokenItem_);
    loadSpotifyTokens(spotifyItem_, config);
  } else {
    LauncherConfigFile file = decodeLauncherConfig(*bytes);
    config = file.config;
    bool rewrite = false;

    // The Spotify pair is settled before any save: a save with an empty pair
    // deletes the Spotify item, which would lose tokens that were only ever
    // in the credential store.
    if (!config.SpotifyAccessToken.empty() || !config.SpotifyRefreshToken.empty()) {
      saveSpotifyItem(config, "secure Spotify authorization migration unavailable: ");
      rewrite = true;
    } else {
      loadSpotifyTokens(spotifyItem_, config);
    }

    if (config.RememberMe) {
      // A token still in the file takes precedence over the stored item and is copied into it.
      if (!file.legacyToken.empty()) {
        config.Token = file.legacyToken;
        if (Status saved = tokenItem_.Save(config.Token); !saved) {
          logLine("secure launcher authorization migration unavailable: " + saved.message());
        }
      } else {
        config.Token = loadTokenOrEmpty(tokenItem_);
      }
    } else {
      (void)tokenItem_.Delete();
    }
    // A token left in the file by an earlier version goes away now, also when
    // remember-me is off and the token itself is discarded.
    if (!file.legacyToken.empty()) rewrite = true;

    // saveConfig takes the lock itself, which is why this rewrite happens before the lock below is
    // taken. current_ isn't set yet, so the loaded copy is passed explicitly.
    if (rewrite) saveConfig(config);
  }

  // current_ is assigned last, under the lock, after every migration write.
  std::lock_guard<std::mutex> hold(lock_);
  current_ = config;
  return config;
}

void ConfigStore::saveConfig(const LauncherConfig& config) {
  std::lock_guard<std::mutex> hold(lock_);
  saveLocked(config);
}

void ConfigStore::saveCurrent() {
  std::lock_guard<std::mutex> hold(lock_);
  saveLocked(current_);
}

void ConfigStore::saveLocked(const LauncherConfig& config) {
  // The credential items go first, then the file. A failure in any step is logged, and the
  // remaining steps still run.
  saveLauncherAuthorization(config);
  saveSpotifyItem(config, "secure Spotify authorization save unavailable: ");
  if (Status written = writeLauncherConfig(config); !written) {
    logLine("launcher configuration save failed: " + written.message());
  }
}

void ConfigStore::saveLauncherAuthorization(const LauncherConfig& config) {
  if (config.RememberMe && !config.Token.empty()) {
    if (Status saved = tokenItem_.Save(config.Token); !saved) {
      logLine("secure launcher authorization save unavailable: " + saved.message());
    }
    return;
  }
  (void)tokenItem_.Delete();
}

void ConfigStore::saveSpotifyItem(const LauncherConfig& config, const char* failureContext) {
  // An empty pair deletes the item rather than storing an empty secret.
  if (config.SpotifyAccessToken.empty() && config.SpotifyRefreshToken.empty()) {
    (void)spotifyItem_.Delete();
    return;
  }
  if (Status saved = spotifyItem_.Save(encodeSpotifySecret(config)); !saved) {
    logLine(failureContext + saved.message());
  }
}

std::string ConfigStore::ensureInstallUUID() {
  std::lock_guard<std::mutex> hold(lock_);
  // The check and the generation happen in one lock hold, so concurrent first callers get the same
  // UUID. A failed save is only logged; the new UUID is still kept current and returned.
  if (current_.InstallUUID.empty()) {
    current_.InstallUUID = newUUID();
    saveLocked(current_);
  }
  return current_.InstallUUID;
}

LauncherConfig ConfigStore::current() const {
  std::lock_guard<std::mutex> hold(lock_);
  // Returns a copy, so the caller can keep reading it after the lock is released.
  return current_;
}

}  // namespace talvo
