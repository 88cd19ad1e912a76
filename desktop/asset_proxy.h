// The asset proxy: the page's own-origin paths for remote images.
//
//   GET /_talvo/item-icons/ID.png   the item icon ID of the web site (PNG only, 1 MiB)
//   GET /_talvo/news-covers/ID      the cover of news article ID (any image, 8 MiB)
//   GET /_talvo/spotify-art/ID      album art the Spotify Web API named (any image, 8 MiB)
//
// The page never loads these from the remote hosts itself: the proxy fetches
// each image (no redirects followed, 10 seconds), makes sure by its first
// bytes that it is an image of the accepted kind, and passes it on with the
// upstream's caching headers. Any upstream problem is 502 "image unavailable"
// or the upstream's own 4xx/5xx status; bad paths are 404, other methods 405.
//
// One proxy serves the whole process (launcherAssetProxy). ServeHTTP may run
// on any number of worker threads at once; it blocks its caller while it
// fetches. The cover table is replaced by the news area on other threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "desktop/news_covers.h"
#include "desktop/spotify_art.h"
#include "service/http_exchange.h"
#include "shell/http.h"

namespace talvo::desktop {

inline constexpr std::string_view kItemIconPrefix = "/_talvo/item-icons/";
inline constexpr int64_t kItemIconLimit = 1048576;
inline constexpr int64_t kNewsCoverLimit = 8388608;

class AssetProxy {
 public:
  // Sends one upstream request and returns when it is over; any thread.
  using Fetch = std::function<Result<service::HttpResponse>(const service::HttpRequest&)>;

  // `webOrigin` gives the icons' base ("/assets/icons/items-cache/" under
  // it); `fetch` defaults to the process-wide wrapper over the shared
  // transport.
  explicit AssetProxy(std::string_view webOrigin, Fetch fetch = nullptr);
  AssetProxy(const AssetProxy&) = delete;
  AssetProxy& operator=(const AssetProxy&) = delete;

  shell::HttpResponse ServeHTTP(const shell::HttpRequest& request) const;

  // The covers the news-cover path serves.
  NewsCoverTable& covers() { return covers_; }
  // The album art the music view may show.
  SpotifyArtTable& spotifyArt() { return art_; }

  const std::string& itemBase() const { return itemBase_; }

 private:
  shell::HttpResponse serveItemIcon(const shell::HttpRequest& request) const;
  shell::HttpResponse serveNewsCover(const shell::HttpRequest& request) const;
  shell::HttpResponse serveSpotifyArt(const shell::HttpRequest& request) const;
  shell::HttpResponse fetchImage(const std::string& upstream, int64_t limit, bool pngOnly) const;

  Fetch fetch_;
  std::string itemBase_;
  NewsCoverTable covers_;
  SpotifyArtTable art_;
};

// Copies "Cache-Control", "ETag", "Expires" and "Last-Modified" where the
// upstream answer has them.
void copyImageCacheHeaders(shell::Headers& to, const shell::Headers& from);

// The proxy of the launcher process, made on first use for the build's web
// origin and never destroyed (page requests may still run at exit).
AssetProxy& launcherAssetProxy();

}  // namespace talvo::desktop
