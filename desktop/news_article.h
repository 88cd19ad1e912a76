// The news articles the services publish, as the page receives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace talvo::desktop {

// "id", "title", "slug", "excerpt", "published_at", "url", "cover_image_url"
// (left out when empty), "tags" (left out when empty). Decoding takes absent
// or null members as empty and refuses members of another type.
struct NewsArticle {
  int64_t ID = 0;
  std::string Title;
  std::string Slug;
  std::string Excerpt;
  std::string PublishedAt;
  std::string URL;
  std::string CoverImageURL;
  std::vector<std::string> Tags;
  bool operator==(const NewsArticle&) const = default;
};

void to_json(Json& json, const NewsArticle& article);
void from_json(const Json& json, NewsArticle& article);

// The answer of the news list: its "updates" (absent or null: none).
struct NewsList {
  std::vector<NewsArticle> Updates;
};

void from_json(const Json& json, NewsList& list);

}  // namespace talvo::desktop
