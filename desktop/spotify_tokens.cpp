/*
 * Handles the token side of the Spotify connection: decoding token-endpoint replies, exchanging
 * the authorization code, refreshing for ensureToken, looking up the display name and storing a
 * new pair. The tokens live in the LauncherConfig behind config_. They are read and written only
 * through ConfigStore::update, and each change that must persist is followed by saveCurrent.
 * ensureToken reads the held tokens without any lock and takes refreshMu_ only when the access
 * token is near expiry, so concurrent callers share one refreshLocked request. Both token-endpoint
 * requests go through postForm on the shared transport.
 */
#include "desktop/spotify_tokens.h"

#include <chrono>

#include "base/json.h"
#include "desktop/spotify_auth.h"
#include "service/transport.h"

namespace talvo::desktop {
namespace {

// A token counts as expired this many seconds early. With expiresAt 1000, a check at 970 or later
// refreshes, because 970 + 30 is not below 1000.
constexpr int64_t kEarlyRefreshSeconds = 30;

int64_t systemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A failed send comes back as the Result's error, while an HTTP error status comes back as a
// response that each caller checks itself. Redirects are not followed, and the two Spotify limits
// are passed as the transport's body limits.
Result<service::HttpResponse> postForm(const std::string& url, const std::string& body) {
  service::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers.set("Content-Type", "application/x-www-form-urlencoded");
  request.body = body;
  request.timeout = std::chrono::seconds(10);
  request.followRedirects = false;
  request.bodyLimit = kSpotifyBodyLimit;
  request.errorBodyLimit = static_cast<int64_t>(kSpotifyErrorExcerpt);
  return service::sharedTransport().send(request);
}

}  // namespace

std::string errorExcerpt(std::string_view body) {
  std::string out(body.substr(0, kSpotifyErrorExcerpt));
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

Result<SpotifyTokenReply> decodeSpotifyTokens(const std::string& body) {
  // Parsing with exceptions off turns invalid JSON into a discarded value, which the is_object
  // check rejects.
  Json reply = Json::parse(body, nullptr, false);
  if (!reply.is_object()) return Error("not a JSON object");
  SpotifyTokenReply out;
  // A missing or null key leaves the field empty, while any non-string value fails the whole
  // decode and names the key.
  auto text = [&](const char* key, std::string& into) -> Status {
    auto found = reply.find(key);
    if (found == reply.end() || found->is_null()) return okStatus();
    if (!found->is_string()) return Error(std::string("\"") + key + "\" has the wrong type");
    into = found->get<std::string>();
    return okStatus();
  };
  for (auto [key, into] : {std::pair{"access_token", &out.accessToken}, std::pair{"refresh_token", &out.refreshToken},
                           std::pair{"token_type", &out.tokenType}, std::pair{"scope", &out.scope}}) {
    if (Status read = text(key, *into); !read) return read.error();
  }
  // Only an integer is accepted, so 3600.0 fails; an absent expires_in leaves expiresIn at 0.
  auto expires = reply.find("expires_in");
  if (expires != reply.end() && !expires->is_null()) {
    if (!expires->is_number_integer()) return Error("\"expires_in\" has the wrong type");
    out.expiresIn = expires->get<int64_t>();
  }
  // This is checked after the type checks, so a wrongly typed field is reported ahead of a missing
  // token.
  if (out.accessToken.empty()) return Error("no access token");
  return out;
}

SpotifyTokens::SpotifyTokens(ConfigStore& config, std::string accountsOrigin, std::string apiOrigin,
                             std::filesystem::path clientIdFile, Clock now)
    : config_(config),
      accountsOrigin_(std::move(accountsOrigin)),
      apiOrigin_(std::move(apiOrigin)),
      clientIdFile_(std::move(clientIdFile)),
      now_(now ? std::move(now) : Clock(systemNow)) {}

std::optional<std::string> SpotifyTokens::clientId() const { return readSpotifyClientId(clientIdFile_); }

Result<std::string> SpotifyTokens::ensureToken() {
  struct Held {
    std::string access, refresh;
    int64_t expiresAt = 0;
  };
  // Reads the three fields within one update call and returns copies, so no reference into the
  // configuration outlives the call.
  auto held = [this] {
    return config_.update([](LauncherConfig& c) {
      return Held{c.SpotifyAccessToken, c.SpotifyRefreshToken, c.SpotifyExpiresAt};
    });
  };
  Held first = held();
  if (first.access.empty()) return Error("not connected");
  // This fast path takes no lock: at now 1000 with expiresAt 1031 the stored token is returned at
  // once.
  if (now_() + kEarlyRefreshSeconds < first.expiresAt) return first.access;

  std::lock_guard<std::mutex> single(refreshMu_);
  // Whoever held the lock before us may have refreshed (or been refused).
  Held current = held();
  if (current.access.empty()) return Error("not connected");
  if (now_() + kEarlyRefreshSeconds < current.expiresAt) return current.access;
  // Without a refresh token no request is made, and the stored access token is left in place.
  if (current.refresh.empty()) return Error("no refresh token — reconnect Spotify");
  return refreshLocked(current.refresh);
}

// Posts a refresh_token grant. On success it stores the new access token and expiry, keeping the
// old refresh token when the reply carries none, and then saves.
Result<std::string> SpotifyTokens::refreshLocked(const std::string& refreshToken) {
  std::optional<std::string> id = clientId();
  if (!id) return Error("Spotify client_id missing");
  Result<service::HttpResponse> answer =
      postForm(accountsOrigin_ + "/api/token",
               formEncode({{"client_id", *id}, {"grant_type", "refresh_token"}, {"refresh_token", refreshToken}}));
  if (!answer) return answer.error().wrap("refresh");
  // Status is checked before readError, so a rejection is reported even when its body was not read
  // in full.
  if (answer->status >= 400) {
    // Only the refresh token we sent is known to be refused; one that has
    // replaced it meanwhile (a sign-in) stays.
    bool cleared = config_.update([&](LauncherConfig& c) {
      if (c.SpotifyRefreshToken != refreshToken) return false;
      c.SpotifyAccessToken.clear();
      c.SpotifyRefreshToken.clear();
      c.SpotifyExpiresAt = 0;
      return true;
    });
    // Saves only when this call actually cleared the tokens.
    if (cleared) config_.saveCurrent();
    return Error("Spotify refresh rejected — reconnect (HTTP " + std::to_string(answer->status) + ")");
  }
  if (answer->readError) return answer->readError->wrap("refresh");
  Result<SpotifyTokenReply> reply = decodeSpotifyTokens(answer->body);
  if (!reply) return reply.error().wrap("parse refresh");
  // The expiry is counted from after the response: at now 1000 with expires_in 3600 it is 4600.
  // When expires_in is absent, expiresAt equals now, so the next ensureToken refreshes again.
  int64_t expiresAt = now_() + reply->expiresIn;
  config_.update([&](LauncherConfig& c) {
    c.SpotifyAccessToken = reply->accessToken;
    if (!reply->refreshToken.empty()) c.SpotifyRefreshToken = reply->refreshToken;
    c.SpotifyExpiresAt = expiresAt;
  });
  config_.saveCurrent();
  return reply->accessToken;
}

// A refused exchange touches no stored tokens and quotes the error body. The decoded reply is only
// returned, not stored.
Result<SpotifyTokenReply> SpotifyTokens::exchangeCode(const std::string& clientId, const std::string& code,
                                                      const std::string& verifier) const {
  Result<service::HttpResponse> answer =
      postForm(accountsOrigin_ + "/api/token", formEncode({{"client_id", clientId},
                                                           {"code", code},
                                                           {"code_verifier", verifier},
                                                           {"grant_type", "authorization_code"},
                                                           {"redirect_uri", std::string(kSpotifyRedirectURI)}}));
  if (!answer) return answer.error().wrap("token request");
  if (answer->status >= 400) {
    return Error("Spotify token exchange failed: HTTP " + std::to_string(answer->status) + " " +
                 errorExcerpt(answer->body));
  }
  if (answer->readError) return answer->readError->wrap("token request");
  Result<SpotifyTokenReply> reply = decodeSpotifyTokens(answer->body);
  if (!reply) return reply.error().wrap("parse token response");
  return reply;
}

std::string SpotifyTokens::fetchDisplayName(const std::string& accessToken) const {
  service::HttpRequest request;
  request.url = apiOrigin_ + "/v1/me";
  request.headers.set("Authorization", "Bearer " + accessToken);
  request.timeout = std::chrono::seconds(5);
  request.followRedirects = false;
  request.bodyLimit = kSpotifyBodyLimit;
  // An error body is never needed, because every failure yields an empty name.
  request.errorBodyLimit = 0;
  Result<service::HttpResponse> answer = service::sharedTransport().send(request);
  if (!answer || answer->status >= 400 || answer->readError) return {};
  Json me = Json::parse(answer->body, nullptr, false);
  if (!me.is_object()) return {};
  // "display_name" is preferred; an empty or non-string one falls through to "id".
  for (const char* key : {"display_name", "id"}) {
    auto found = me.find(key);
    if (found != me.end() && found->is_string() && !found->get<std::string>().empty()) return found->get<std::string>();
  }
  return {};
}

// Unlike a refresh, this replaces the refresh token even with an empty one, and it keeps the
// stored display name when none is given.
void SpotifyTokens::storeConnection(const SpotifyTokenReply& reply, const std::string& displayName) {
  int64_t expiresAt = now_() + reply.expiresIn;
  config_.update([&](LauncherConfig& c) {
    c.SpotifyAccessToken = reply.accessToken;
    c.SpotifyRefreshToken = reply.refreshToken;
    c.SpotifyExpiresAt = expiresAt;
    if (!displayName.empty()) c.SpotifyDisplayName = displayName;
  });
  config_.saveCurrent();
}

}  // namespace talvo::desktop
