/*
 * Connects the launcher to a Spotify account and drives playback for the page. SpotifyStartAuth
 * stores a fresh verifier and state, starts the loopback listener and opens the browser. The
 * listener's thread then runs callback(), which checks the returned state, exchanges the code
 * through tokens_, stores the connection and emits an event to the page. The playback methods
 * check the permission, get a token from tokens_ and send requests to the Web API origin. Every
 * bound method reaches the page by name through boundMethods().
 */
#include "desktop/spotify_area.h"

#include <algorithm>

#include "app/config/launcher_log.h"
#include "desktop/spotify_auth.h"
#include "identity/browser_open.h"
#include "service/transport.h"

namespace talvo::desktop {
namespace {

// A session must list exactly this permission string for allowed() to pass.
constexpr const char kPermission[] = "launcher.spotify";

// Builds "HTTP 404: <excerpt>" from a failed Web API answer, with the body passed through
// errorExcerpt.
Error httpError(const service::HttpResponse& answer) {
  return Error("HTTP " + std::to_string(answer.status) + ": " + errorExcerpt(answer.body));
}

}  // namespace

void to_json(Json& json, const SpotifyStatus& status) {
  json = Json{{"connected", status.Connected}, {"configured", status.Configured}, {"restricted", status.Restricted}};
  if (!status.DisplayName.empty()) json["display_name"] = status.DisplayName;
}

SpotifyArea::SpotifyArea(ConfigStore& config, identity::SessionState& session, SpotifyArtTable& art,
                         ContextSource context, Settings settings)
    : config_(config),
      session_(session),
      art_(art),
      context_(std::move(context)),
      settings_(std::move(settings)),
      tokens_(config, settings_.accountsOrigin, settings_.apiOrigin, settings_.clientIdFile) {
  // An empty opener falls back to identity::openBrowser, so later calls through
  // settings_.openBrowser always have a target.
  if (!settings_.openBrowser) settings_.openBrowser = identity::openBrowser;
}

SpotifyArea::~SpotifyArea() {
  // Taken so SpotifyStartAuth cannot replace the listener while it is being ended; resetting it
  // waits for the listener's thread.
  std::lock_guard<std::mutex> hold(listenerMu_);
  listener_.reset();
}

bool SpotifyArea::allowed() const {
  // The current user's permissions are read on every check, so a change of session takes effect on
  // the next call.
  const auto permissions = session_.user().Permissions;
  return std::find(permissions.begin(), permissions.end(), kPermission) != permissions.end();
}

SpotifyStatus SpotifyArea::SpotifyStatusNow() {
  SpotifyStatus status;
  // A restricted answer leaves Connected and Configured false without reading the configuration or
  // the client id.
  if (!allowed()) {
    status.Restricted = true;
    return status;
  }
  config_.update([&](LauncherConfig& c) {
    // Connected needs both tokens stored; an access token alone, or a refresh token alone, reports
    // not connected.
    status.Connected = !c.SpotifyAccessToken.empty() && !c.SpotifyRefreshToken.empty();
    status.DisplayName = c.SpotifyDisplayName;
  });
  status.Configured = tokens_.clientId().has_value();
  return status;
}

Status SpotifyArea::SpotifyStartAuth() {
  if (!allowed()) return Error(std::string(kSpotifyRestricted));
  std::optional<std::string> clientId = tokens_.clientId();
  if (!clientId) return Error(std::string(kSpotifyNotConfigured));

  // Held until the browser is opened, so a second sign-in waits for this one before replacing its
  // listener.
  std::lock_guard<std::mutex> hold(listenerMu_);
  // A new sign-in replaces the one in progress: its listener goes first, so
  // its port is free and its state is forgotten.
  listener_.reset();
  // Base64 turns each 3 bytes into 4 characters: 48 random bytes give a 64-character verifier and
  // 24 give a 32-character state.
  Result<std::string> verifier = randURLSafe(48);
  if (!verifier) return verifier.error();
  Result<std::string> state = randURLSafe(24);
  if (!state) return state.error();
  {
    // Stored before the listener starts, so even the first callback it serves compares against
    // this sign-in's state.
    std::lock_guard<std::mutex> pending(pendingMu_);
    verifier_ = *verifier;
    state_ = *state;
  }
  auto listener = SpotifyLoopback::start(
      {.port = settings_.loopbackPort, .path = std::string(kSpotifyCallbackPath)},
      [this](const std::string& query) { return callback(query); }, [](const std::string& line) { logLine(line); });
  if (!listener) {
    logLine("spotify loopback listener: " + listener.message());
    return Error("Spotify sign-in can't use port " + std::to_string(settings_.loopbackPort) + ": " +
                 listener.message());
  }
  listener_ = std::move(*listener);
  std::string url = spotifyAuthorizeURL(settings_.accountsOrigin, *clientId, pkceChallenge(*verifier), *state);
  // When no browser opens, the new listener is ended at once, releasing the port so no callback
  // can arrive.
  if (Status opened = settings_.openBrowser(url); !opened) {
    listener_.reset();
    return opened.error().wrap("couldn't open browser");
  }
  return okStatus();
}

shell::HttpResponse SpotifyArea::callback(const std::string& query) {
  std::string verifier;
  std::string expected;
  {
    // Copied under the lock and released at once, so the token exchange below runs without holding
    // pendingMu_.
    std::lock_guard<std::mutex> pending(pendingMu_);
    verifier = verifier_;
    expected = state_;
  }
  CallbackVerdict verdict = spotifyCallbackVerdict(query, expected);
  std::string failure = verdict.failure;
  if (failure.empty()) {
    // One code, one exchange: a replayed callback finds no state.
    {
      std::lock_guard<std::mutex> pending(pendingMu_);
      verifier_.clear();
      state_.clear();
    }
    std::optional<std::string> clientId = tokens_.clientId();
    // A missing client id becomes an ordinary failure, shown on the return page and emitted like
    // any exchange error.
    Result<SpotifyTokenReply> reply = clientId ? tokens_.exchangeCode(*clientId, verdict.code, verifier)
                                               : Result<SpotifyTokenReply>(Error("Spotify client_id missing"));
    if (!reply) {
      failure = reply.message();
    } else {
      tokens_.storeConnection(*reply, tokens_.fetchDisplayName(reply->accessToken));
    }
  }
  // The page answers 200 for success and failure alike; the failure text changes only the body and
  // the emitted event.
  shell::HttpResponse page;
  page.status = 200;
  page.headers.set("Content-Type", "text/html; charset=utf-8");
  page.headers.set("Referrer-Policy", "no-referrer");
  page.headers.set("Cache-Control", "no-store");
  page.body = spotifyRenderReturnPage(failure);
  if (failure.empty()) {
    // Sends the display name just stored by storeConnection as the event's text.
    emit("spotify:connected", config_.update([](LauncherConfig& c) { return c.SpotifyDisplayName; }));
  } else {
    emit("spotify:auth-error", failure);
  }
  return page;
}

void SpotifyArea::emit(const std::string& event, const std::string& text) {
  // Events are dropped while the context source yields null.
  if (shell::ShellContext* context = context_()) context->emit(event, Json(text));
}

void SpotifyArea::SpotifyDisconnect() {
  // Not gated by allowed(): a restricted user can still clear the stored tokens, and the change is
  // saved at once.
  config_.update([](LauncherConfig& c) {
    c.SpotifyAccessToken.clear();
    c.SpotifyRefreshToken.clear();
    c.SpotifyExpiresAt = 0;
    c.SpotifyDisplayName.clear();
  });
  config_.saveCurrent();
}

Result<SpotifyTrack> SpotifyArea::SpotifyNowPlaying() {
  if (!allowed()) return Error("restricted");
  Result<std::string> token = tokens_.ensureToken();
  if (!token) return token.error();
  service::HttpRequest request;
  request.url = tokens_.apiOrigin() + "/v1/me/player";
  request.headers.set("Authorization", "Bearer " + *token);
  request.timeout = std::chrono::seconds(8);
  request.followRedirects = false;
  request.bodyLimit = kSpotifyBodyLimit;
  request.errorBodyLimit = static_cast<int64_t>(kSpotifyErrorExcerpt);
  Result<service::HttpResponse> answer = service::sharedTransport().send(request);
  if (!answer) return answer.error();
  // 204 means no active player and gives an empty track rather than an error.
  if (answer->status == 204) return SpotifyTrack{};
  // The status is checked before readError, so an error answer reports its excerpt even if its
  // body was cut short.
  if (answer->status >= 400) return httpError(*answer);
  if (answer->readError) return answer->readError->wrap("player state");
  Result<SpotifyTrack> track = decodeSpotifyTrack(answer->body);
  // The art address becomes a same-origin proxy path, or "" when acceptableArtURL refuses it.
  if (track && !track->AlbumArtURL.empty()) track->AlbumArtURL = art_.proxyPath(track->AlbumArtURL);
  return track;
}

Status SpotifyArea::spotifyControl(const std::string& method, const std::string& path) {
  Result<std::string> token = tokens_.ensureToken();
  if (!token) return token.error();
  service::HttpRequest request;
  request.method = method;
  request.url = tokens_.apiOrigin() + "/v1" + path;
  request.headers.set("Authorization", "Bearer " + *token);
  // PUT and POST go out with an explicit empty body and zero length.
  request.headers.set("Content-Length", "0");
  request.body = std::string();
  request.timeout = std::chrono::seconds(8);
  request.followRedirects = false;
  request.bodyLimit = kSpotifyBodyLimit;
  request.errorBodyLimit = static_cast<int64_t>(kSpotifyErrorExcerpt);
  Result<service::HttpResponse> answer = service::sharedTransport().send(request);
  if (!answer) return answer.error();
  if (answer->status >= 400) return httpError(*answer);
  return okStatus();
}

Status SpotifyArea::SpotifyPlayPause() {
  if (!allowed()) return Error("restricted");
  // Two requests: the player state is read first, then a playing track is paused and any other is
  // told to play.
  Result<SpotifyTrack> now = SpotifyNowPlaying();
  if (!now) return now.error();
  return spotifyControl("PUT", now->IsPlaying ? "/me/player/pause" : "/me/player/play");
}

Status SpotifyArea::SpotifyNext() {
  if (!allowed()) return Error("restricted");
  return spotifyControl("POST", "/me/player/next");
}

Status SpotifyArea::SpotifyPrev() {
  if (!allowed()) return Error("restricted");
  return spotifyControl("POST", "/me/player/previous");
}

shell::MethodTable SpotifyArea::boundMethods() {
  shell::MethodBinder<SpotifyArea> bind(*this);
  // The page calls SpotifyStatusNow under the name "SpotifyStatus".
  return {
      bind("SpotifyDisconnect", &SpotifyArea::SpotifyDisconnect),
      bind("SpotifyNext", &SpotifyArea::SpotifyNext),
      bind("SpotifyNowPlaying", &SpotifyArea::SpotifyNowPlaying),
      bind("SpotifyPlayPause", &SpotifyArea::SpotifyPlayPause),
      bind("SpotifyPrev", &SpotifyArea::SpotifyPrev),
      bind("SpotifyStartAuth", &SpotifyArea::SpotifyStartAuth),
      bind("SpotifyStatus", &SpotifyArea::SpotifyStatusNow),
  };
}

}  // namespace talvo::desktop
