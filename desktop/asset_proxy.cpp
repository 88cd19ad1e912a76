/*
 * Serves the page's proxy paths by fetching the remote images itself. ServeHTTP checks the method
 * and routes by path prefix. Each route turns the numeric id into an upstream address, either
 * built from the item base or looked up in the cover or art table. fetchImage makes one bounded
 * request, sniffs the body and builds the answer. All methods are const, so concurrent ServeHTTP
 * calls only read the shared tables and the fetch function.
 */
#include "desktop/asset_proxy.h"

#include <chrono>
#include <string>
#include <utility>

#include "build_settings.h"
#include "desktop/image_sniff.h"
#include "desktop/proxy_id.h"
#include "desktop/status_text.h"
#include "service/talvo_transport.h"

namespace talvo::desktop {
namespace {

constexpr std::chrono::seconds kImageTimeout{10};
// Upstream error bodies are capped at 64 KiB; only the upstream's status is passed on, never the
// body.
constexpr int64_t kUpstreamErrorLimit = 64 * 1024;
constexpr std::string_view kImageAccept = "image/avif,image/webp,image/apng,image/*,*/*;q=0.8";
constexpr std::string_view kUnavailable = "image unavailable";

// The page's error answers: plain text, one line, never sniffed.
shell::HttpResponse plainError(int status, std::string_view text) {
  shell::HttpResponse response = shell::textResponse(status, std::string(text) + "\n");
  response.headers.set("X-Content-Type-Options", "nosniff");
  return response;
}

shell::HttpResponse notFound() { return plainError(404, "404 page not found"); }
shell::HttpResponse unavailable() { return plainError(502, kUnavailable); }

// The origin with any trailing "/" dropped, then the icons' folder: exactly
// one "/" between them and at the end.
std::string normalisedItemBase(std::string_view webOrigin) {
  while (webOrigin.ends_with('/')) webOrigin.remove_suffix(1);
  return std::string(webOrigin) + "/assets/icons/items-cache/";
}

}  // namespace

AssetProxy::AssetProxy(std::string_view webOrigin, Fetch fetch)
    : fetch_(std::move(fetch)), itemBase_(normalisedItemBase(webOrigin)) {
  // An empty Fetch falls back to a round trip on the shared transport, so a caller may inject its
  // own or pass none.
  if (!fetch_) {
    fetch_ = [](const service::HttpRequest& request) { return service::talvoTransport().RoundTrip(request); };
  }
}

shell::HttpResponse AssetProxy::ServeHTTP(const shell::HttpRequest& request) const {
  // The method is checked before the path, so a POST to an unknown path gets 405, not 404.
  if (request.method != "GET") {
    shell::HttpResponse response = plainError(405, statusText(405));
    response.headers.set("Allow", "GET");
    return response;
  }
  if (request.path.starts_with(kItemIconPrefix)) return serveItemIcon(request);
  if (request.path.starts_with(kNewsCoverPrefix)) return serveNewsCover(request);
  if (request.path.starts_with(kSpotifyArtPrefix)) return serveSpotifyArt(request);
  return notFound();
}

shell::HttpResponse AssetProxy::serveItemIcon(const shell::HttpRequest& request) const {
  // Only the parsed number reaches the upstream URL; the icon address is rebuilt from it and never
  // copied from the path.
  auto id = numericProxyID(request.path, kItemIconPrefix, ".png");
  if (!id) return notFound();
  return fetchImage(itemBase_ + std::to_string(*id) + ".png", kItemIconLimit, true);
}

shell::HttpResponse AssetProxy::serveNewsCover(const shell::HttpRequest& request) const {
  auto id = numericProxyID(request.path, kNewsCoverPrefix, "");
  if (!id) return notFound();
  // Only ids that the latest news list put in the table are served; any other id is 404, so the
  // page can't name a remote address.
  auto upstream = covers_.find(*id);
  if (!upstream) return notFound();
  return fetchImage(*upstream, kNewsCoverLimit, false);
}

shell::HttpResponse AssetProxy::serveSpotifyArt(const shell::HttpRequest& request) const {
  auto id = numericProxyID(request.path, kSpotifyArtPrefix, "");
  if (!id) return notFound();
  auto upstream = art_.find(*id);
  if (!upstream) return notFound();
  return fetchImage(*upstream, kSpotifyArtLimit, false);
}

shell::HttpResponse AssetProxy::fetchImage(const std::string& upstream, int64_t limit, bool pngOnly) const {
  service::HttpRequest request;
  request.url = upstream;
  request.headers.set("Accept", kImageAccept);
  request.timeout = kImageTimeout;
  // A redirect is the answer: the proxy vouches only for the address it was
  // given, never for wherever the upstream sends it.
  request.followRedirects = false;
  request.bodyLimit = limit;
  request.errorBodyLimit = kUpstreamErrorLimit;
  Result<service::HttpResponse> answer = fetch_(request);
  if (!answer) return unavailable();

  // With redirects off, a 3xx arrives here and, like any other non-200 status outside 400..599,
  // becomes 502. A 4xx or 5xx is passed on by status alone, and a failed read of the error body
  // makes it 502 "image unavailable".
  if (answer->status != 200) {
    if (answer->readError) return unavailable();
    if (answer->status >= 400 && answer->status <= 599) return plainError(answer->status, statusText(answer->status));
    return plainError(502, statusText(502));
  }
  if (answer->readError) return unavailable();
  std::string type = sniffContentType(answer->body);
  // Item icons must sniff as exactly "image/png"; covers and art accept any type the sniffer
  // reports under "image/".
  if (pngOnly ? type != "image/png" : !type.starts_with("image/")) return unavailable();

  shell::HttpResponse response;
  response.status = 200;
  copyImageCacheHeaders(response.headers, answer->headers);
  response.headers.set("Content-Type", type);
  // The length is that of the body actually received; the upstream's own Content-Length is never
  // copied.
  response.headers.set("Content-Length", std::to_string(answer->body.size()));
  response.headers.set("X-Content-Type-Options", "nosniff");
  response.body = std::move(answer->body);
  return response;
}

void copyImageCacheHeaders(shell::Headers& to, const shell::Headers& from) {
  for (const char* name : {"Cache-Control", "ETag", "Expires", "Last-Modified"}) {
    if (auto value = from.get(name)) to.set(name, *value);
  }
}

// Allocated once and never deleted, so it outlives static destruction while worker threads may
// still call it. The function-local static makes first use race-free.
AssetProxy& launcherAssetProxy() {
  static auto* proxy = new AssetProxy(build::kWebOrigin);
  return *proxy;
}

}  // namespace talvo::desktop
