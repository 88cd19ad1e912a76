#include "install/release_url.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace talvo::install {
namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;

// PATH_AS_IS: dot segments must stay visible, or "/x/../client-releases/..."
// would be judged by the path it collapses to.
UrlHandle parseUrl(const std::string& text) {
  UrlHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) return nullptr;
  return url;
}

// A part of the URL as written, or nothing when the URL has no such part.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string copy(text);
  curl_free(text);
  return copy;
}

std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::optional<std::string> originHost(const std::string& origin) {
  UrlHandle url = parseUrl(origin);
  if (!url) return std::nullopt;
  std::optional<std::string> host = part(url.get(), CURLUPART_HOST);
  if (!host || host->empty()) return std::nullopt;
  return lowered(*host);
}

// curl accepts "https:host/path" and "https:/host/path" as if the slashes
// were there; such a URL is opaque or malformed, not an immutable one.
bool hasAuthority(const std::string& url) {
  size_t colon = url.find(':');
  return colon != std::string::npos && url.compare(colon, 3, "://") == 0;
}

}  // namespace

bool validateImmutableDesktopURL(const std::string& url, const std::string& version, const std::string& fileName,
                                 const ReleaseTrust& trust) {
  if (!hasAuthority(url)) return false;
  UrlHandle parsed = parseUrl(url);
  if (!parsed) return false;
  std::optional<std::string> scheme = part(parsed.get(), CURLUPART_SCHEME);
  if (!scheme || lowered(*scheme) != "https") return false;
  if (part(parsed.get(), CURLUPART_USER) || part(parsed.get(), CURLUPART_PASSWORD) ||
      part(parsed.get(), CURLUPART_OPTIONS)) {
    return false;
  }
  std::optional<std::string> query = part(parsed.get(), CURLUPART_QUERY);
  std::optional<std::string> fragment = part(parsed.get(), CURLUPART_FRAGMENT);
  if ((query && !query->empty()) || (fragment && !fragment->empty())) return false;
  std::optional<std::string> host = part(parsed.get(), CURLUPART_HOST);
  std::optional<std::string> expectedHost = originHost(trust.apiOrigin);
  if (!host || !expectedHost || lowered(*host) != *expectedHost) return false;
  std::optional<std::string> port = part(parsed.get(), CURLUPART_PORT);
  if (port && *port != "443") return false;
  std::optional<std::string> path = part(parsed.get(), CURLUPART_PATH);
  return path && *path == "/client-releases/" + version + "/artifacts/" + fileName;
}

}  // namespace talvo::install
