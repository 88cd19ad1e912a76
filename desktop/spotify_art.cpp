/*
 * Maps Spotify album-art addresses to numbered proxy paths and back. proxyPath admits only
 * addresses acceptableArtURL passes, reuses a remembered address's id or appends a new one,
 * dropping the oldest beyond kSpotifyArtRemembered; find turns an id back into its address.
 */
#include "desktop/spotify_art.h"

#include <glib.h>

namespace talvo::desktop {

bool acceptableArtURL(std::string_view url) {
  if (url.empty() || url.size() > 4096) return false;
  std::string text(url);
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  bool ok = scheme != nullptr && g_ascii_strcasecmp(scheme, "https") == 0 && host != nullptr && host[0] != '\0' &&
            g_uri_get_userinfo(parsed) == nullptr;
  g_uri_unref(parsed);
  return ok;
}

std::string SpotifyArtTable::proxyPath(const std::string& url) {
  if (!acceptableArtURL(url)) return {};
  std::lock_guard<std::mutex> hold(mu_);
  for (const auto& [id, known] : urls_) {
    if (known == url) return std::string(kSpotifyArtPrefix) + std::to_string(id);
  }
  // Ids only grow and are never reused: after 33 distinct addresses, find(1) gives nothing.
  uint64_t id = nextId_++;
  urls_.emplace_back(id, url);
  if (urls_.size() > kSpotifyArtRemembered) urls_.pop_front();
  return std::string(kSpotifyArtPrefix) + std::to_string(id);
}

std::optional<std::string> SpotifyArtTable::find(uint64_t id) const {
  std::lock_guard<std::mutex> hold(mu_);
  for (const auto& [known, url] : urls_) {
    if (known == id) return url;
  }
  return std::nullopt;
}

}  // namespace talvo::desktop
