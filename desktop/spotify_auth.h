// The pure pieces of the Spotify sign-in: PKCE values, the authorize URL,
// form bodies, the client id file, the callback's verdict and the page the
// browser shows afterwards. No I/O except readSpotifyClientId.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace talvo::desktop {

inline constexpr int kSpotifyLoopbackPort = 53123;
inline constexpr std::string_view kSpotifyCallbackPath = "/spotify-callback";
inline constexpr std::string_view kSpotifyRedirectURI = "http://127.0.0.1:53123/spotify-callback";
inline constexpr std::string_view kSpotifyScopes =
    "user-read-playback-state user-modify-playback-state user-read-currently-playing user-read-email";

inline constexpr std::string_view kSpotifyRestricted = "Spotify integration requires the launcher.spotify permission.";
inline constexpr std::string_view kSpotifyNotConfigured =
    "The Spotify Client ID is not configured. Register an application in Spotify's developer dashboard and put "
    "its Client ID into spotify.json in the launcher folder as {\"client_id\":\"…\"}.";
inline constexpr std::string_view kSpotifyStateMismatch = "State mismatch — try again.";
inline constexpr std::string_view kSpotifyNoCode = "No authorization code returned.";

// `n` bytes of the system's cryptographic random source in Base64 URL-safe
// form without padding. Error: "random source unavailable".
Result<std::string> randURLSafe(size_t n);

// Base64 URL-safe without padding of arbitrary bytes.
std::string base64URLNoPad(std::string_view bytes);

// The S256 code challenge of a verifier: base64URLNoPad(SHA-256(verifier)).
std::string pkceChallenge(std::string_view verifier);

// "k=v&k=v" with every key and value percent-encoded (RFC 3986 unreserved
// characters kept, a blank as "%20"), in the order given.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);

// The authorize URL of `accountsOrigin` with the query keys in sorted order.
std::string spotifyAuthorizeURL(std::string_view accountsOrigin, std::string_view clientId, std::string_view challenge,
                                std::string_view state);

// The client id of "spotify.json" at `path` (key "client_id", trimmed of
// surrounding white space); nothing when the file is missing, unreadable,
// larger than 64 KiB, not a JSON object, or the id is empty.
std::optional<std::string> readSpotifyClientId(const std::filesystem::path& path);

// The value of one query key, percent-decoded ("+" as a blank); empty when
// absent or undecodable. The query is taken as given, without the "?".
std::string queryValue(std::string_view query, std::string_view key);

// What a callback request means: the failure text, or the code to exchange.
struct CallbackVerdict {
  std::string failure;  // empty when the code is good to exchange
  std::string code;
};
// "error" wins over everything; then a missing or different state; then a
// missing code. An empty `expectedState` (no sign-in pending) never matches.
CallbackVerdict spotifyCallbackVerdict(std::string_view query, std::string_view expectedState);

// The self-contained page the browser shows after the callback: the success
// form when `failure` is empty, else the error form with `failure` escaped.
std::string spotifyRenderReturnPage(std::string_view failure);

// Text safe inside HTML element content and attribute values.
std::string htmlEscape(std::string_view text);

}  // namespace talvo::desktop
