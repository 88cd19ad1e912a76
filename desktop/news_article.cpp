/*
 * JSON encoding and decoding for news articles. Decoding reads each member through one helper that
 * treats absent and null alike. On a wrong type it throws std::invalid_argument naming the key, so
 * one bad article fails the whole list.
 */
#include "desktop/news_article.h"

#include <stdexcept>

namespace talvo::desktop {
namespace {

const Json* member(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

[[noreturn]] void wrongType(const char* key) {
  throw std::invalid_argument(std::string("news: \"") + key + "\" has the wrong type");
}

void readString(const Json& object, const char* key, std::string& out) {
  const Json* value = member(object, key);
  if (value == nullptr) return;
  if (!value->is_string()) wrongType(key);
  out = value->get<std::string>();
}

}  // namespace

void to_json(Json& json, const NewsArticle& article) {
  json = Json{{"id", article.ID},
              {"title", article.Title},
              {"slug", article.Slug},
              {"excerpt", article.Excerpt},
              {"published_at", article.PublishedAt},
              {"url", article.URL}};
  // Empty cover and tags are omitted, so an article decoded from this output gets them back as
  // empty.
  if (!article.CoverImageURL.empty()) json["cover_image_url"] = article.CoverImageURL;
  if (!article.Tags.empty()) json["tags"] = article.Tags;
}

void from_json(const Json& json, NewsArticle& article) {
  if (!json.is_object()) throw std::invalid_argument("news: an article is not an object");
  if (const Json* id = member(json, "id")) {
    if (!id->is_number_integer()) wrongType("id");
    // Only integer numbers pass; a fractional id is refused.
    article.ID = id->get<int64_t>();
  }
  readString(json, "title", article.Title);
  readString(json, "slug", article.Slug);
  readString(json, "excerpt", article.Excerpt);
  readString(json, "published_at", article.PublishedAt);
  readString(json, "url", article.URL);
  readString(json, "cover_image_url", article.CoverImageURL);
  if (const Json* tags = member(json, "tags")) {
    if (!tags->is_array()) wrongType("tags");
    // Tags are appended, and a non-string tag throws even after earlier tags were stored.
    for (const Json& tag : *tags) {
      if (!tag.is_string()) wrongType("tags");
      article.Tags.push_back(tag.get<std::string>());
    }
  }
}

void from_json(const Json& json, NewsList& list) {
  if (!json.is_object()) throw std::invalid_argument("news: the answer is not an object");
  const Json* updates = member(json, "updates");
  // An absent or null "updates" leaves Updates as it was, which is empty for a fresh list.
  if (updates == nullptr) return;
  if (!updates->is_array()) wrongType("updates");
  list.Updates = updates->get<std::vector<NewsArticle>>();
}

}  // namespace talvo::desktop
