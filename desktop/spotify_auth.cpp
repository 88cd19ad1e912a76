/*
 * Builds the values of the Spotify PKCE sign-in and judges what comes back. randURLSafe and
 * pkceChallenge make the verifier, state and challenge as unpadded URL-safe Base64, and
 * spotifyAuthorizeURL form-encodes them into the authorize address. queryValue and
 * spotifyCallbackVerdict judge the browser's callback query, and spotifyRenderReturnPage builds
 * the page shown afterwards, escaping any failure text. readSpotifyClientId is the one function
 * that reads a file.
 */
#include "desktop/spotify_auth.h"

#include <glib.h>
#include <openssl/evp.h>

#include <fstream>
#include <iterator>

#include "base/json.h"
#include "base/random.h"
#include "base/text.h"

namespace talvo::desktop {
namespace {

constexpr std::streamsize kClientIdFileLimit = 64 * 1024;

// Takes ownership of a GLib-allocated string, copies it and frees it; null gives "".
std::string takeGString(char* text) {
  std::string out = text != nullptr ? text : "";
  g_free(text);
  return out;
}

}  // namespace

std::string base64URLNoPad(std::string_view bytes) {
  // EVP_EncodeBlock writes 4 characters per started group of 3 bytes plus a closing NUL: 32 bytes
  // need 44 + 1.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // The returned count excludes the NUL, so it is cut off here.
  out.resize(static_cast<size_t>(written));
  while (!out.empty() && out.back() == '=') out.pop_back();
  // Then the two characters outside the URL-safe alphabet become "-" and "_".
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

Result<std::string> randURLSafe(size_t n) {
  std::optional<std::string> bytes = randomBytes(n);
  if (!bytes) return Error("random source unavailable");
  return base64URLNoPad(*bytes);
}

std::string pkceChallenge(std::string_view verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // SHA-256 yields 32 bytes, so every challenge is 43 characters.
  EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
  return base64URLNoPad(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!out.empty()) out += '&';
    // With no reserved characters allowed and UTF-8 not kept, only unreserved ASCII stays literal:
    // the scope's blanks become %20 and the redirect URI's ":" and "/" are escaped too.
    out += takeGString(g_uri_escape_string(key.c_str(), nullptr, FALSE));
    out += '=';
    out += takeGString(g_uri_escape_string(value.c_str(), nullptr, FALSE));
  }
  return out;
}

std::string spotifyAuthorizeURL(std::string_view accountsOrigin, std::string_view clientId, std::string_view challenge,
                                std::string_view state) {
  // The keys are listed here in sorted order; formEncode keeps the order given.
  return std::string(accountsOrigin) + "/authorize?" +
         formEncode({
             {"client_id", std::string(clientId)},
             {"code_challenge", std::string(challenge)},
             {"code_challenge_method", "S256"},
             {"redirect_uri", std::string(kSpotifyRedirectURI)},
             {"response_type", "code"},
             {"scope", std::string(kSpotifyScopes)},
             {"state", std::string(state)},
         });
}

std::optional<std::string> readSpotifyClientId(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  // Reads at most one byte past the limit; a count above the limit means the file is larger than
  // 64 KiB.
  std::string text(static_cast<size_t>(kClientIdFileLimit) + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad() || file.gcount() > kClientIdFileLimit) return std::nullopt;
  text.resize(static_cast<size_t>(file.gcount()));
  // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and so
  // gives nothing.
  Json document = Json::parse(text, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  auto found = document.find("client_id");
  if (found == document.end() || !found->is_string()) return std::nullopt;
  std::string id(trimSpace(found->get<std::string>()));
  if (id.empty()) return std::nullopt;
  return id;
}

std::string queryValue(std::string_view query, std::string_view key) {
  // Outside data: a callback query longer than this is not one we sent for.
  if (query.size() > 16384) return {};
  std::string text(query);
  // WWW-form parsing turns "+" into a blank; an invalid percent escape fails the whole query and
  // gives "".
  GHashTable* params = g_uri_parse_params(text.c_str(), -1, "&", G_URI_PARAMS_WWW_FORM, nullptr);
  if (params == nullptr) return {};
  std::string wanted(key);
  const auto* value = static_cast<const char*>(g_hash_table_lookup(params, wanted.c_str()));
  std::string out = value != nullptr ? value : "";
  g_hash_table_unref(params);
  return out;
}

CallbackVerdict spotifyCallbackVerdict(std::string_view query, std::string_view expectedState) {
  std::string error = queryValue(query, "error");
  // An error reply is reported before the state is compared, so a refused sign-in shows Spotify's
  // reason.
  if (!error.empty()) return {"Spotify returned: " + error, ""};
  std::string state = queryValue(query, "state");
  // An empty state on either side fails, so a callback after the pending state was cleared is
  // always refused.
  if (state.empty() || expectedState.empty() || state != expectedState) return {std::string(kSpotifyStateMismatch), ""};
  std::string code = queryValue(query, "code");
  if (code.empty()) return {std::string(kSpotifyNoCode), ""};
  return {"", code};
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string spotifyRenderReturnPage(std::string_view failure) {
  bool ok = failure.empty();
  std::string heading = ok ? "Spotify connected" : "Couldn't finish Spotify sign-in";
  // Only the failure text comes from outside and it is escaped; the headings and success text are
  // fixed.
  std::string text = ok ? "You can close this tab and head back to your launcher." : htmlEscape(failure);
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"referrer\" content=\"no-referrer\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>Talvo · Spotify · " +
         std::string(ok ? "connected" : "error") +
         "</title><style>"
         "html,body{margin:0;height:100%}"
         "body{display:flex;align-items:center;justify-content:center;background:#1b1330;color:#ece6f7;"
         "font:16px/1.5 system-ui,sans-serif}"
         ".card{max-width:28rem;padding:2rem 2.25rem;background:#261a42;border:1px solid #c9a24a;"
         "border-top:4px solid #c9a24a;border-radius:6px;text-align:center}"
         "h1{margin:0 0 .75rem;color:#e0bd63;text-transform:uppercase;letter-spacing:.06em;"
         "font:600 1.4rem/1.2 Georgia,'Times New Roman',serif}"
         "p{margin:0;color:#c3b8d9}"
         "</style></head><body><main class=\"card\"><h1>" +
         heading + "</h1><p>" + text + "</p></main></body></html>\n";
}

}  // namespace talvo::desktop
