#include "app/config/config_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <system_error>

#include "app/config/atomic_file.h"
#include "app/config/json_fields.h"
#include "app/config/launcher_log.h"
#include "app/config/uuid.h"
#include "base/json.h"
#include "base/paths.h"

namespace talvo {
namespace {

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

std::string loadTokenOrEmpty(CredentialItemSync& item) {
  auto token = item.load();
  return token ? *token : std::string();
}

// Any failure, also a secret of another shape, leaves both tokens empty.
void loadSpotifyTokens(CredentialItemSync& item, LauncherConfig& config) {
  config.SpotifyAccessToken.clear();
  config.SpotifyRefreshToken.clear();
  auto secret = item.load();
  if (!secret || secret->empty()) return;
  Json decoded = parseJsonQuietly(*secret);
  std::string access, refresh;
  if (!decoded.is_object() || !readString(decoded, "access_token", access) ||
      !readString(decoded, "refresh_token", refresh)) {
    return;
  }
  config.SpotifyAccessToken = access;
  config.SpotifyRefreshToken = refresh;
}

// Runs `task` on a thread of its own and returns at once; get() on the
// result waits for it. When the system refuses a thread, the task runs in
// get() instead, on the caller's thread.
template <class Task>
std::future<void> startAlongside(Task task) {
  try {
    return std::async(std::launch::async, task);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, task);
  }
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
  if (!copy.RememberMe) copy.Username.clear();
  std::string bytes = encodeLauncherConfig(copy);
  std::filesystem::path root = installRoot();
  if (root.empty()) return Error(kNoHomeDirectory).wrap("create launcher configuration directory");
  // The root holds the player's files and the loopback ports: this user's only.
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
    return Error(std::strerror(errno)).wrap("create launcher configuration directory");
  }
  if (Status written = writeLauncherFile(configPath(), bytes); !written) {
    return written.error().wrap("write launcher configuration");
  }
  return okStatus();
}

ConfigStore::ConfigStore(LauncherTokenStore& tokenItem, LauncherTokenStore& spotifyItem)
    : tokenItem_(tokenItem), spotifyItem_(spotifyItem) {}

ConfigStore::WantedSecrets ConfigStore::wantedSecrets(const LauncherConfig& config) {
  WantedSecrets wanted;
  if (config.RememberMe) wanted.token = config.Token;
  wanted.forgetToken = !config.RememberMe;
  if (!config.SpotifyAccessToken.empty() || !config.SpotifyRefreshToken.empty()) {
    wanted.spotify = encodeSpotifySecret(config);
  }
  return wanted;
}

LauncherConfig ConfigStore::loadConfig() {
  LauncherConfig config;
  std::optional<LauncherConfigFile> file;
  if (std::optional<std::string> bytes = readWholeFile(configPath())) {
    file = decodeLauncherConfig(*bytes);
    config = file->config;
  }

  // The two items are separate secrets, and each step below costs a start of
  // the credential-store tool (often 100 ms or more while the desktop is
  // still starting). They touch different items and different fields, so
  // the Spotify item is handled on a thread of its own while this one does
  // the sign-in token; both finish before the keyring lock is released.
  bool spotifyMigrated = false;
  {
    std::lock_guard<std::mutex> keyring(keyringLock_);
    std::future<void> spotifyDone = startAlongside([&] {
      // Spotify tokens left in the file by an earlier version move into the
      // credential store; otherwise the pair comes from there.
      if (!config.SpotifyAccessToken.empty() || !config.SpotifyRefreshToken.empty()) {
        if (Status saved = spotifyItem_.apply(encodeSpotifySecret(config), false); !saved) {
          logLine("secure Spotify authorization migration unavailable: " + saved.message());
        }
        spotifyMigrated = true;
      } else {
        loadSpotifyTokens(spotifyItem_, config);
      }
    });

    if (!file) {
      if (config.RememberMe) config.Token = loadTokenOrEmpty(tokenItem_);
    } else if (config.RememberMe) {
      if (!file->legacyToken.empty()) {
        config.Token = file->legacyToken;
        if (Status saved = tokenItem_.apply(config.Token, false); !saved) {
          logLine("secure launcher authorization migration unavailable: " + saved.message());
        }
      } else {
        config.Token = loadTokenOrEmpty(tokenItem_);
      }
    } else {
      (void)tokenItem_.apply("", true);
    }
    spotifyDone.get();
  }
  // Secrets left in the file by an earlier version go away now, the token
  // also when remember-me is off and the token itself is discarded.
  bool rewrite = spotifyMigrated || (file && !file->legacyToken.empty());

  {
    std::lock_guard<std::mutex> hold(lock_);
    current_ = config;
  }
  if (rewrite) saveCurrent();
  return config;
}

void ConfigStore::saveConfig(const LauncherConfig& config) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    writeLocked(config);
    wanted_ = wantedSecrets(config);
  }
  applyWantedSecrets();
}

void ConfigStore::saveCurrent() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    writeLocked(current_);
    wanted_ = wantedSecrets(current_);
  }
  applyWantedSecrets();
}

void ConfigStore::saveCredentials() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    wanted_ = wantedSecrets(current_);
  }
  applyWantedSecrets();
}

void ConfigStore::writeLocked(const LauncherConfig& config) {
  if (Status written = writeLauncherConfig(config); !written) {
    logLine("launcher configuration save failed: " + written.message());
  }
}

void ConfigStore::applyWantedSecrets() {
  std::lock_guard<std::mutex> keyring(keyringLock_);
  // Taken now, not when this save began: a later save may have changed what
  // is wanted, and the items must end up as the latest save asks.
  WantedSecrets wanted;
  {
    std::lock_guard<std::mutex> hold(lock_);
    wanted = wanted_;
  }
  // A failed delete is retried at the next save and not worth a line.
  if (Status saved = tokenItem_.apply(wanted.token, wanted.forgetToken); !saved && !wanted.token.empty()) {
    logLine("secure launcher authorization save unavailable: " + saved.message());
  }
  if (Status saved = spotifyItem_.apply(wanted.spotify, false); !saved && !wanted.spotify.empty()) {
    logLine("secure Spotify authorization save unavailable: " + saved.message());
  }
}

std::string ConfigStore::ensureInstallUUID() {
  std::string uuid;
  bool saved = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (current_.InstallUUID.empty()) {
      current_.InstallUUID = newUUID();
      writeLocked(current_);
      wanted_ = wantedSecrets(current_);
      saved = true;
    }
    uuid = current_.InstallUUID;
  }
  if (saved) applyWantedSecrets();
  return uuid;
}

LauncherConfig ConfigStore::current() const {
  std::lock_guard<std::mutex> hold(lock_);
  return current_;
}

}  // namespace talvo
