// The Spotify token pair: the code exchange at the end of a sign-in, the
// display name, and spotifyEnsureToken, which every Web API call uses.
//
// The tokens are fields of the current configuration (ConfigStore keeps them
// in the credential store's Spotify item, never in "config.json"). Requests
// go straight to Spotify over the shared transport with only the headers
// named here, none of the launcher's identity headers.
//
// Locking: refreshMu_ (the Spotify token lock) makes a refresh single-flight:
// callers that find the access token about to expire queue on it, and each
// looks at the expiry again once it holds it, so one refresh serves them all.
// It is held across the refresh request (at most 10 seconds) on purpose.
// Configuration changes go through ConfigStore::update, then saveCurrent
// with nothing held but refreshMu_. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "app/config/config_store.h"
#include "base/result.h"

namespace talvo::desktop {

inline constexpr int64_t kSpotifyBodyLimit = 1048576;
inline constexpr size_t kSpotifyErrorExcerpt = 4096;

// The token endpoint's reply.
struct SpotifyTokenReply {
  std::string accessToken;
  std::string refreshToken;  // empty when the reply carries none
  int64_t expiresIn = 0;
  std::string tokenType;
  std::string scope;
};

// Decodes a token reply; "access_token" must be a non-empty text.
Result<SpotifyTokenReply> decodeSpotifyTokens(const std::string& body);

// At most kSpotifyErrorExcerpt bytes of an error body, on one line (line
// breaks become blanks). Pure.
std::string errorExcerpt(std::string_view body);

class SpotifyTokens {
 public:
  using Clock = std::function<int64_t()>;  // Unix time in seconds

  // `config` must outlive this. `clientIdFile` is read at every use, so an
  // installation can add it while the launcher runs. `now` defaults to the
  // system clock.
  SpotifyTokens(ConfigStore& config, std::string accountsOrigin, std::string apiOrigin,
                std::filesystem::path clientIdFile, Clock now = nullptr);

  std::optional<std::string> clientId() const;
  const std::string& apiOrigin() const { return apiOrigin_; }

  // A valid access token. Errors: "not connected", "no refresh token —
  // reconnect Spotify", "Spotify client_id missing", "refresh: <cause>",
  // "Spotify refresh rejected — reconnect (HTTP N)" (the tokens are then
  // cleared, unless another refresh has replaced the refresh token sent),
  // "parse refresh: <cause>".
  Result<std::string> ensureToken();

  // POST of the authorization code with its verifier (10 seconds, 1 MiB).
  // Errors: "token request: <cause>", "Spotify token exchange failed: HTTP N
  // <body excerpt>", "parse token response: <cause>".
  Result<SpotifyTokenReply> exchangeCode(const std::string& clientId, const std::string& code,
                                         const std::string& verifier) const;

  // GET /v1/me (5 seconds): "display_name", else "id"; empty on any failure.
  std::string fetchDisplayName(const std::string& accessToken) const;

  // Stores a fresh token pair and its expiry (and the display name when not
  // empty), then saves.
  void storeConnection(const SpotifyTokenReply& reply, const std::string& displayName);

  int64_t now() const { return now_(); }

 private:
  Result<std::string> refreshLocked(const std::string& refreshToken);  // requires refreshMu_

  ConfigStore& config_;
  std::string accountsOrigin_;
  std::string apiOrigin_;
  std::filesystem::path clientIdFile_;
  Clock now_;
  std::mutex refreshMu_;  // the Spotify token lock: one refresh at a time
};

}  // namespace talvo::desktop
