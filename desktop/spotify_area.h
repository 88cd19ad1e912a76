// The music area: the Spotify connection (status, sign-in in the browser,
// disconnect) and the playback controls for the page. Its bound methods
// reach the page through boundMethods(), which App merges into its own
// table; App owns one SpotifyArea for its whole life.
//
// Sign-in: SpotifyStartAuth binds the loopback listener first (a taken port
// fails the call and opens no browser), then opens the authorize page. The
// browser's return reaches callback() on the listener's thread, which
// exchanges the code and emits "spotify:connected" or "spotify:auth-error".
//
// Locking: listenerMu_ (the Spotify lock) serialises starting, replacing and
// ending the listener; pendingMu_ guards the verifier and state of the
// sign-in in progress and is the only lock the callback takes, so replacing
// a listener (which waits for its callback) can never wait on itself. Token
// refreshes are single-flight inside SpotifyTokens. Any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/config/config_store.h"
#include "base/json.h"
#include "base/result.h"
#include "desktop/spotify_art.h"
#include "desktop/spotify_loopback.h"
#include "desktop/spotify_tokens.h"
#include "desktop/spotify_track.h"
#include "identity/session_state.h"
#include "shell/binding.h"
#include "shell/shell_context.h"

namespace talvo::desktop {

// Written keys: "connected", "configured", "restricted" always;
// "display_name" when not empty.
struct SpotifyStatus {
  bool Connected = false;
  std::string DisplayName;
  bool Configured = false;
  bool Restricted = false;
};
void to_json(Json& json, const SpotifyStatus& status);

class SpotifyArea {
 public:
  using ContextSource = std::function<shell::ShellContext*()>;
  using BrowserOpener = std::function<Status(const std::string& url)>;

  struct Settings {
    std::string accountsOrigin;
    std::string apiOrigin;
    std::filesystem::path clientIdFile;
    uint16_t loopbackPort = 53123;
    BrowserOpener openBrowser;  // default: identity::openBrowser
  };

  // `config`, `session` and `art` must outlive the area.
  SpotifyArea(ConfigStore& config, identity::SessionState& session, SpotifyArtTable& art, ContextSource context,
              Settings settings);
  // Ends a listener still running and waits for it.
  ~SpotifyArea();
  SpotifyArea(const SpotifyArea&) = delete;
  SpotifyArea& operator=(const SpotifyArea&) = delete;

  // --- Bound methods ---
  SpotifyStatus SpotifyStatusNow();
  Status SpotifyStartAuth();
  void SpotifyDisconnect();
  Result<SpotifyTrack> SpotifyNowPlaying();
  Status SpotifyPlayPause();
  Status SpotifyNext();
  Status SpotifyPrev();

  // One control request to the Web API base "/v1" + `path`, empty body.
  // Errors: those of ensureToken, the transport's, "HTTP N: <excerpt>".
  Status spotifyControl(const std::string& method, const std::string& path);

  SpotifyTokens& tokens() { return tokens_; }

  shell::MethodTable boundMethods();

 private:
  bool allowed() const;
  shell::HttpResponse callback(const std::string& query);
  void emit(const std::string& event, const std::string& text);

  ConfigStore& config_;
  identity::SessionState& session_;
  SpotifyArtTable& art_;
  ContextSource context_;
  Settings settings_;
  SpotifyTokens tokens_;

  std::mutex pendingMu_;  // guards verifier_ and state_
  std::string verifier_;
  std::string state_;

  std::mutex listenerMu_;                      // the Spotify lock; guards listener_
  std::unique_ptr<SpotifyLoopback> listener_;  // last: ended first
};

}  // namespace talvo::desktop
