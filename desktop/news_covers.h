// News covers: which remote pictures the page may see through the asset
// proxy, and the table of them.
//
// The page never learns a cover's remote address. Each news list replaces
// the table as a whole, so only covers of the latest list are served, and
// only ones on the game's own hosts.
#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desktop/news_article.h"

namespace talvo::desktop {

inline constexpr std::string_view kNewsCoverPrefix = "/_talvo/news-covers/";

// The cover address to fetch, or nothing when it is refused: it must be an
// https URL with no user information, no explicit port and a host (compared
// without case) that is exactly the host of `webOrigin` or of `apiOrigin`.
// The fragment is left out of the answer. Texts over 4096 bytes are refused
// unread. Pure.
std::optional<std::string> validateNewsCoverURL(std::string_view text, std::string_view webOrigin,
                                                std::string_view apiOrigin);

// The table of covers by article id. Any thread.
class NewsCoverTable {
 public:
  using Map = std::unordered_map<uint64_t, std::string>;

  // Swaps in `covers` as the whole table (the write lock).
  void replace(Map covers);
  // The stored address of an article's cover (the read lock, for the lookup
  // only).
  std::optional<std::string> find(uint64_t id) const;

 private:
  mutable std::shared_mutex mutex_;  // guards covers_
  Map covers_;
};

// Points every accepted cover of `articles` at the proxy path of its article
// id and empties every refused one (a cover is kept only for ids above 0);
// articles without a cover stay as they are. Then the table holds exactly the
// accepted covers.
void rewriteNewsCoverURLs(std::vector<NewsArticle>& articles, NewsCoverTable& table, std::string_view webOrigin,
                          std::string_view apiOrigin);

}  // namespace talvo::desktop
