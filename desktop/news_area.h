// The news area: the published news for the page. Its bound method reaches
// the page through boundMethods(), which App merges into its own table; App
// owns one NewsArea for its whole life.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "desktop/asset_proxy.h"
#include "desktop/news_article.h"
#include "shell/binding.h"

namespace talvo::desktop {

class NewsArea {
 public:
  // `proxy` must outlive the area; its cover table follows every news list.
  NewsArea(AssetProxy& proxy, std::string apiOrigin, std::string webOrigin)
      : proxy_(proxy), apiOrigin_(std::move(apiOrigin)), webOrigin_(std::move(webOrigin)) {}
  NewsArea(const NewsArea&) = delete;
  NewsArea& operator=(const NewsArea&) = delete;

  // The news list (GET "/api/launcher/updates" without a token, 10 seconds,
  // 1 MiB). Covers on the game's own hosts come back as proxy paths and
  // replace the proxy's cover table; others are emptied. A failure leaves
  // the table alone. Any (worker) thread.
  Result<std::vector<NewsArticle>> GetNews();

  shell::MethodTable boundMethods();

 private:
  AssetProxy& proxy_;
  std::string apiOrigin_;
  std::string webOrigin_;
};

}  // namespace talvo::desktop
