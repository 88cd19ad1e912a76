/*
 * Checks the helpers behind the news-cover proxy path: reading numeric ids out of proxy paths,
 * naming a body's type from its leading bytes, vetting cover URLs against the web and API hosts,
 * and rewriting articles so their covers point at the local proxy. rewriteNewsCoverURLs ties the
 * others together, filling a NewsCoverTable in which the proxy later looks ids up. The last test
 * fixes how NewsArticle is written to JSON for the page.
 */
#include "desktop/news_covers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/image_sniff.h"
#include "desktop/proxy_id.h"

namespace talvo::desktop {
namespace {

// The two hosts a cover may come from; validateNewsCoverURL receives both as base addresses.
constexpr const char* kWeb = "https://talvo.test";
constexpr const char* kApi = "https://api.talvo.test";

TEST(NumericProxyID, AcceptsOnlyThePlainDecimalFormOf31Bits) {
  struct Case {
    const char* path;
    const char* suffix;
    std::optional<uint32_t> id;
  };
  // Accepted ids are decimals with no sign, spaces, leading zeros or percent escapes, at most
  // 2147483647, the largest 31-bit value; the suffix must follow the id exactly, with its case,
  // and nothing may follow it. Cover paths use an empty suffix, so 7.png and 7/ both fail.
  const std::vector<Case> cases = {
      {"/_talvo/item-icons/42.png", ".png", 42},
      {"/_talvo/item-icons/0.png", ".png", 0},
      {"/_talvo/item-icons/2147483647.png", ".png", 2147483647u},
      {"/_talvo/item-icons/2147483648.png", ".png", std::nullopt},
      {"/_talvo/item-icons/99999999999.png", ".png", std::nullopt},
      {"/_talvo/item-icons/042.png", ".png", std::nullopt},
      {"/_talvo/item-icons/00.png", ".png", std::nullopt},
      {"/_talvo/item-icons/+42.png", ".png", std::nullopt},
      {"/_talvo/item-icons/-1.png", ".png", std::nullopt},
      {"/_talvo/item-icons/ 42.png", ".png", std::nullopt},
      {"/_talvo/item-icons/42", ".png", std::nullopt},
      {"/_talvo/item-icons/42.PNG", ".png", std::nullopt},
      {"/_talvo/item-icons/.png", ".png", std::nullopt},
      {"/_talvo/item-icons/", ".png", std::nullopt},
      {"/_talvo/item-icons/4/2.png", ".png", std::nullopt},
      {"/_talvo/item-icons/4a.png", ".png", std::nullopt},
      {"/_talvo/item-icons/%34%32.png", ".png", std::nullopt},
      {"/_talvo/other/42.png", ".png", std::nullopt},
      {"/_talvo/news-covers/7", "", 7},
      {"/_talvo/news-covers/7.png", "", std::nullopt},
      {"/_talvo/news-covers/7/", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // The prefix comes from the path itself, so /_talvo/other/42.png is checked against the
    // item-icon prefix and fails on it.
    std::string_view prefix =
        std::string_view(c.path).starts_with("/_talvo/news-covers/") ? "/_talvo/news-covers/" : "/_talvo/item-icons/";
    EXPECT_EQ(numericProxyID(c.path, prefix, c.suffix), c.id) << c.path;
  }
}

TEST(SniffContentType, NamesImagesByTheirSignatureAndNothingElseAsAnImage) {
  using namespace std::string_literals;
  // A signature counts only at byte zero, so the case with three bytes ahead of the PNG signature
  // is text, and an empty body is plain text as well. Bytes matching no signature are text unless
  // a control byte marks them binary, as the three-control-byte case shows; leading whitespace
  // before markup still reads as HTML.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg"},
      {"GIF89a\x01\0\x01\0"s, "image/gif"},
      {"GIF87a"s, "image/gif"},
      {"RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
      {"BM\x36\0\0\0"s, "image/bmp"},
      {"\0\0\x01\0\x01\0"s, "image/x-icon"},
      {"RIFF\x24\0\0\0WAVEfmt "s, "application/octet-stream"},
      {"\x89PNG\r\n"s, "text/plain; charset=utf-8"},  // cut short: no signature, and no binary byte
      {"<!DOCTYPE html>\n<html>"s, "text/html; charset=utf-8"},
      {"  \n<html><body>"s, "text/html; charset=utf-8"},
      {"<p>hello</p>"s, "text/html; charset=utf-8"},
      {"<?xml version=\"1.0\"?><svg/>"s, "text/xml; charset=utf-8"},
      {"%PDF-1.7"s, "application/pdf"},
      {"{\"error\":\"not found\"}"s, "text/plain; charset=utf-8"},
      {"\xEF\xBB\xBF\x89PNG"s, "text/plain; charset=utf-8"},
      {""s, "text/plain; charset=utf-8"},
      {"\x01\x02\x03"s, "application/octet-stream"},
  };
  for (const auto& [bytes, type] : cases) EXPECT_EQ(sniffContentType(bytes), type) << bytes;
  // Only the leading bytes count: a PNG signature after 1445 bytes of text is text.
  EXPECT_EQ(sniffContentType(std::string(1445, 'a') + "\x89PNG\r\n\x1A\n"s), "text/plain; charset=utf-8");
}

TEST(ValidateNewsCoverURL, AcceptsHttpsOnTheGameHostsOnly) {
  // Only https is taken, in any case but written back lower case; the host must equal one of the
  // two base hosts ignoring case and is kept as written. Any explicit port, even 443, any user
  // info, a missing // authority and hosts that only contain or resemble the base host are
  // refused. The query survives, the fragment is dropped, and a 5000-character path is too long.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://talvo.test/covers/a.png", "https://talvo.test/covers/a.png"},
      {"https://api.talvo.test/covers/a.png?v=2", "https://api.talvo.test/covers/a.png?v=2"},
      {"https://TALVO.test/a.png#frag", "https://TALVO.test/a.png"},
      {"HTTPS://talvo.test/a.png", "https://talvo.test/a.png"},
      {"http://talvo.test/a.png", std::nullopt},
      {"https://talvo.test:443/a.png", std::nullopt},
      {"https://talvo.test:8443/a.png", std::nullopt},
      {"https://user@talvo.test/a.png", std::nullopt},
      {"https://user:pw@talvo.test/a.png", std::nullopt},
      {"https://images.example.net/a.png", std::nullopt},
      {"https://talvo.test.example.net/a.png", std::nullopt},
      {"https://evil-talvo.test/a.png", std::nullopt},
      {"https:talvo.test/a.png", std::nullopt},
      {"https:/talvo.test/a.png", std::nullopt},
      {"//talvo.test/a.png", std::nullopt},
      {"/covers/a.png", std::nullopt},
      {"data:image/png;base64,AAAA", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"", std::nullopt},
      {"https://talvo.test/" + std::string(5000, 'a'), std::nullopt},
  };
  for (const auto& [text, accepted] : cases) EXPECT_EQ(validateNewsCoverURL(text, kWeb, kApi), accepted) << text;
}

// Builds an article whose title follows from its id, so only the cover varies between cases.
NewsArticle article(int64_t id, std::string cover) {
  NewsArticle a;
  a.ID = id;
  a.Title = "t" + std::to_string(id);
  a.CoverImageURL = std::move(cover);
  return a;
}

TEST(RewriteNewsCoverURLs, PointsAcceptedCoversAtTheProxyAndDropsTheRest) {
  // Covers are trimmed and lose their fragment before validation; id 0 and negative ids get no
  // proxy path even with a valid URL. A whitespace-only cover stays as it is, while a refused URL
  // is emptied.
  std::vector<NewsArticle> articles = {
      article(7, "  https://talvo.test/w.png#x \n"),
      article(8, "https://api.talvo.test/p.png"),
      article(9, "https://images.example.net/s.png"),
      article(10, "https://talvo.test:8443/p.png"),
      article(0, "https://talvo.test/zero.png"),
      article(-3, "https://talvo.test/negative.png"),
      article(11, ""),
      article(12, "   "),
  };
  NewsCoverTable table;
  // A stale entry the rewrite must drop: afterwards the table holds no entry from before.
  table.replace({{99, "https://talvo.test/old.png"}});
  rewriteNewsCoverURLs(articles, table, kWeb, kApi);

  const std::vector<std::string> pageCovers = {
      "/_talvo/news-covers/7", "/_talvo/news-covers/8", "", "", "", "", "", "   "};
  for (size_t i = 0; i < articles.size(); ++i) EXPECT_EQ(articles[i].CoverImageURL, pageCovers[i]) << i;
  EXPECT_EQ(table.find(7), "https://talvo.test/w.png");
  EXPECT_EQ(table.find(8), "https://api.talvo.test/p.png");
  // Only ids 7 and 8 remain; refused, empty, blank and old ids all miss.
  for (uint64_t gone : {0, 9, 10, 11, 12, 99}) EXPECT_EQ(table.find(gone), std::nullopt) << gone;
}

TEST(NewsArticle, LeavesOutAnEmptyCoverAndEmptyTagsForThePage) {
  // An empty cover and empty tag list are left out of the JSON rather than written as empty
  // values, and a full article must survive the round trip unchanged.
  NewsArticle bare = article(5, "");
  Json json = bare;
  EXPECT_FALSE(json.contains("cover_image_url"));
  EXPECT_FALSE(json.contains("tags"));
  NewsArticle full = article(6, "/_talvo/news-covers/6");
  full.Tags = {"patch"};
  json = full;
  EXPECT_EQ(json["cover_image_url"], "/_talvo/news-covers/6");
  EXPECT_EQ(json["tags"], Json::array({"patch"}));
  EXPECT_EQ(json.get<NewsArticle>(), full);
}

}  // namespace
}  // namespace talvo::desktop
