// Album art for the music view. The page's strict cross-origin policy keeps
// it from loading Spotify's image host, so the asset proxy serves the art
// from the page's own origin under "/_talvo/spotify-art/ID". The table holds
// only addresses that the Spotify Web API gave us, so the page can never make
// the proxy fetch an address of its choosing. Any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace talvo::desktop {

inline constexpr std::string_view kSpotifyArtPrefix = "/_talvo/spotify-art/";
inline constexpr int64_t kSpotifyArtLimit = 8388608;
inline constexpr size_t kSpotifyArtRemembered = 32;

// True for an https URL with a host, no user information and at most 4096
// bytes. Pure.
bool acceptableArtURL(std::string_view url);

class SpotifyArtTable {
 public:
  // The proxy path for `url` (the same path for the same address while it is
  // remembered), or "" when the address is refused. Only the latest
  // kSpotifyArtRemembered addresses are kept.
  std::string proxyPath(const std::string& url);
  std::optional<std::string> find(uint64_t id) const;

 private:
  mutable std::mutex mu_;                              // guards the two below
  std::deque<std::pair<uint64_t, std::string>> urls_;  // oldest first
  uint64_t nextId_ = 1;
};

}  // namespace talvo::desktop
