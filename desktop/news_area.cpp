/*
 * Fetches the news list and, before returning it, rewrites its covers into proxy paths and
 * replaces the proxy's cover table, so the page only sees local paths.
 */
#include "desktop/news_area.h"

#include <chrono>

#include "service/request_operations.h"

namespace talvo::desktop {

Result<std::vector<NewsArticle>> NewsArea::GetNews() {
  Result<NewsList> list = service::getJSONWithLimit<NewsList>(apiOrigin_ + "/api/launcher/updates", "",
                                                              std::chrono::seconds(10), service::kMiB);
  // Returning here, before the rewrite, leaves the cover table as it was.
  if (!list) return list.error();
  std::vector<NewsArticle> articles = std::move(list->Updates);
  rewriteNewsCoverURLs(articles, proxy_.covers(), webOrigin_, apiOrigin_);
  return articles;
}

shell::MethodTable NewsArea::boundMethods() {
  shell::MethodBinder<NewsArea> bind(*this);
  return {
      bind("GetNews", &NewsArea::GetNews),
  };
}

}  // namespace talvo::desktop
