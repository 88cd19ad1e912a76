/*
 * Decides which cover addresses the page may have fetched and keeps them in a shared table.
 * validateNewsCoverURL parses with libcurl's URL API and checks the scheme, credentials, port and
 * host. rewriteNewsCoverURLs applies it to a news list and builds a new map. NewsCoverTable swaps
 * that map in whole under a shared mutex, which lookups read through.
 */
#include "desktop/news_covers.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace talvo::desktop {
namespace {

constexpr size_t kMaxCoverURL = 4096;

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;

// Owns one string that libcurl allocated and frees it with curl_free; it can't be copied, so it is
// freed only once.
struct CurlText {
  char* text = nullptr;
  CurlText() = default;
  CurlText(const CurlText&) = delete;
  CurlText& operator=(const CurlText&) = delete;
  ~CurlText() { curl_free(text); }
};

UrlHandle parse(std::string_view text) {
  UrlHandle url(curl_url());
  if (!url) return nullptr;
  // The copy gives curl_url_set the NUL-terminated string that a string_view may lack.
  std::string copy(text);
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return nullptr;
  return url;
}

// One part of a parsed URL; nothing when it is absent.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  CurlText value;
  // An error or a null result both count as absent, so callers treat a missing part and a failed
  // read alike.
  if (curl_url_get(url, which, &value.text, 0) != CURLUE_OK || value.text == nullptr) return std::nullopt;
  return std::string(value.text);
}

std::string lower(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::optional<std::string> hostOf(std::string_view origin) {
  UrlHandle url = parse(origin);
  // An origin that won't parse gives no host, and then no cover can match it.
  if (!url) return std::nullopt;
  auto host = part(url.get(), CURLUPART_HOST);
  if (!host) return std::nullopt;
  return lower(*host);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::optional<std::string> validateNewsCoverURL(std::string_view text, std::string_view webOrigin,
                                                std::string_view apiOrigin) {
  if (text.empty() || text.size() > kMaxCoverURL) return std::nullopt;
  // libcurl reads "https:host/x" and "https:/host/x" as if the slashes were
  // there; such a URL has no authority, so it is refused before parsing.
  if (!startsWithNoCase(text, "https://")) return std::nullopt;
  UrlHandle url = parse(text);
  if (!url) return std::nullopt;
  auto scheme = part(url.get(), CURLUPART_SCHEME);
  if (!scheme || lower(*scheme) != "https") return std::nullopt;
  if (part(url.get(), CURLUPART_USER) || part(url.get(), CURLUPART_PASSWORD) || part(url.get(), CURLUPART_OPTIONS))
    return std::nullopt;
  // Any explicit port is refused, even 443.
  if (part(url.get(), CURLUPART_PORT)) return std::nullopt;
  auto host = part(url.get(), CURLUPART_HOST);
  if (!host) return std::nullopt;
  std::string wanted = lower(*host);
  auto web = hostOf(webOrigin);
  auto api = hostOf(apiOrigin);
  // Hosts must be exactly equal, so a subdomain of either origin's host is refused.
  if (!(web && wanted == *web) && !(api && wanted == *api)) return std::nullopt;
  // The URL is read back whole with the fragment cleared; this serialised form, not the input
  // text, is what gets stored.
  if (curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) return std::nullopt;
  return part(url.get(), CURLUPART_URL);
}

void NewsCoverTable::replace(Map covers) {
  std::unique_lock lock(mutex_);
  covers_.swap(covers);
  // The old table is freed after the lock is released, when `covers` ends.
  lock.unlock();
}

std::optional<std::string> NewsCoverTable::find(uint64_t id) const {
  std::shared_lock lock(mutex_);
  auto found = covers_.find(id);
  if (found == covers_.end()) return std::nullopt;
  // Returns a copy, so the string stays valid after the read lock is released.
  return found->second;
}

namespace {

std::string_view trim(std::string_view text) {
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

void rewriteNewsCoverURLs(std::vector<NewsArticle>& articles, NewsCoverTable& table, std::string_view webOrigin,
                          std::string_view apiOrigin) {
  NewsCoverTable::Map covers;
  for (NewsArticle& article : articles) {
    std::string_view cover = trim(article.CoverImageURL);
    // A cover made only of white space is left as it was, not cleared.
    if (cover.empty()) continue;
    auto accepted = validateNewsCoverURL(cover, webOrigin, apiOrigin);
    // E.g. id 7 with an accepted cover stores the address under 7 and gives the page
    // "/_talvo/news-covers/7". If two articles share one id, the later address stays in the table.
    if (accepted && article.ID > 0) {
      covers[static_cast<uint64_t>(article.ID)] = std::move(*accepted);
      article.CoverImageURL = std::string(kNewsCoverPrefix) + std::to_string(article.ID);
    } else {
      article.CoverImageURL.clear();
    }
  }
  // The table is replaced even when nothing was accepted, which empties it.
  table.replace(std::move(covers));
}

}  // namespace talvo::desktop
