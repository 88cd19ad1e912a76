// The asset proxy through the launcher's own page handler (embedded files,
// then the proxy, behind the middleware) against the services emulator: the
// real transport, the real news list and the real upstream answers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "build_settings.h"
#include "desktop/asset_proxy.h"
#include "desktop/news_area.h"
#include "tests/integration/service/emulator_control.h"

namespace talvo {
namespace {

// The eight-byte PNG file signature; a body that starts with it shows that an image came back.
const std::string kPngSignature("\x89PNG\r\n\x1A\n", 8);

// Runs against the services emulator from EmulatorTest. The tests rely on news.GetNews() and the
// page handler sharing the proxy's cover list, because loading the news is what makes
// /_talvo/news-covers/<id> answer.
class AssetProxyEmulator : public testing::EmulatorTest {
 protected:
  // Builds a bare request with no headers or body and hands it straight to the page handler, so
  // the same middleware runs as for the page.
  shell::HttpResponse get(const std::string& path, const std::string& query = "", const std::string& method = "GET") {
    shell::HttpRequest request;
    request.method = method;
    request.path = path;
    request.query = query;
    return handler(request);
  }

  // The news list as the page receives it, by article id.
  std::map<int64_t, desktop::NewsArticle> loadNews() {
    // A failed load records a test failure and still returns an empty map, so the caller keeps
    // running.
    auto articles = news.GetNews();
    EXPECT_TRUE(articles.ok()) << (articles ? "" : articles.message());
    std::map<int64_t, desktop::NewsArticle> byId;
    if (articles) {
      // The map is keyed by ID, so a later article with the same id replaces the earlier one.
      for (auto& article : *articles) byId[article.ID] = article;
    }
    return byId;
  }

  shell::HttpHandler handler = launcherPageHandler();
  desktop::NewsArea news{desktop::launcherAssetProxy(), build::kApiOrigin, build::kWebOrigin};
};

TEST_F(AssetProxyEmulator, ServesItemIconsByTheirPlainIdOnly) {
  struct Case {
    const char* path;
    const char* query;
    int status;
    const char* etag;  // the upstream's, passed on
  };
  // Only plain decimal ids up to 2147483647 are served. A leading zero, a missing ".png",
  // 2147483648 or another path under /_talvo give 404.
  const std::vector<Case> cases = {
      {"/_talvo/item-icons/42.png", "v=3", 200, "\"icon-42\""},
      {"/_talvo/item-icons/0.png", "", 200, "\"icon-0\""},
      {"/_talvo/item-icons/2147483647.png", "", 200, "\"icon-2147483647\""},
      {"/_talvo/item-icons/042.png", "", 404, ""},
      {"/_talvo/item-icons/42", "", 404, ""},
      {"/_talvo/item-icons/2147483648.png", "", 404, ""},
      {"/_talvo/elsewhere", "", 404, ""},
  };
  for (const Case& c : cases) {
    shell::HttpResponse response = get(c.path, c.query);
    EXPECT_EQ(response.status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_TRUE(response.body.starts_with(kPngSignature)) << c.path;
      EXPECT_EQ(response.headers.get("Content-Type"), "image/png");
      EXPECT_EQ(response.headers.get("ETag"), c.etag);
      EXPECT_TRUE(response.headers.get("Cache-Control").has_value());
    } else {
      // Refused paths get the plain-text 404 body.
      EXPECT_EQ(response.body, "404 page not found\n") << c.path;
    }
  }
  // The query is not passed on, and bad paths never reach the upstream.
  Json seen = emulator.requests();
  std::vector<std::string> paths;
  // Only the three served icons reach the upstream, and none carries the v=3 query.
  for (const Json& request : seen) paths.push_back(request["path"].get<std::string>());
  EXPECT_EQ(paths, (std::vector<std::string>{"/assets/icons/items-cache/42.png", "/assets/icons/items-cache/0.png",
                                             "/assets/icons/items-cache/2147483647.png"}));
}

TEST_F(AssetProxyEmulator, RefusesWhatIsNotTheImageItClaimsAndPassesOnUpstreamErrors) {
  const std::string icon = "/assets/icons/items-cache/5.png";
  // The emulator uses these faults one per request, in order, which is why each case below makes
  // the same request once.
  emulator.fault(Json::array({
      {{"path", icon}, {"redirect", "https://talvo.test/assets/icons/items-cache/6.png"}, {"redirectStatus", 301}},
      {{"path", icon}, {"status", 404}, {"body", "{\"error\":\"gone\"}"}},
      {{"path", icon},
       {"status", 200},
       {"body", "<html><body>x</body></html>"},
       {"headers", {{"content-type", "image/png"}}}},
      {{"path", icon}, {"oversized", 1048577}},
      {{"path", icon}, {"status", 503}},
  }));
  struct Case {
    const char* what;
    int status;
    const char* body;
  };
  // The 301 is not followed and becomes 502. An upstream 404 or 503 keeps its status with a
  // plain-text body. An "image/png" answer that is HTML, or a body of 1048577 bytes, gives "image
  // unavailable".
  for (const Case& c : std::vector<Case>{{"301", 502, "Bad Gateway\n"},
                                         {"404", 404, "Not Found\n"},
                                         {"html", 502, "image unavailable\n"},
                                         {"oversized", 502, "image unavailable\n"},
                                         {"503", 503, "Service Unavailable\n"}}) {
    shell::HttpResponse response = get("/_talvo/item-icons/5.png");
    EXPECT_EQ(response.status, c.status) << c.what;
    EXPECT_EQ(response.body, c.body) << c.what;
    EXPECT_EQ(response.headers.get("Content-Type"), "text/plain; charset=utf-8") << c.what;
  }
  // Icon 13 comes back from the emulator as a JPEG, and the proxy refuses it with 502.
  EXPECT_EQ(get("/_talvo/item-icons/13.png").status, 502) << "a JPEG icon";
  // With the faults used up, the same icon is served normally.
  EXPECT_EQ(get("/_talvo/item-icons/5.png").status, 200) << "faults used up";
  // The redirect was never followed.
  for (const Json& request : emulator.requests()) EXPECT_NE(request["path"], "/assets/icons/items-cache/6.png");
}

TEST_F(AssetProxyEmulator, ServesCoversOfTheLatestNewsListOnTheGameHostsOnly) {
  // Before any news list is loaded, no cover id is known.
  EXPECT_EQ(get("/_talvo/news-covers/7").status, 404) << "no news loaded";
  auto articles = loadNews();
  ASSERT_EQ(articles.size(), 5u);
  EXPECT_EQ(articles[7].CoverImageURL, "/_talvo/news-covers/7");
  EXPECT_EQ(articles[8].CoverImageURL, "/_talvo/news-covers/8");
  // Article 9's cover is on a foreign host, so its URL is empty and its cover path stays 404.
  EXPECT_EQ(articles[9].CoverImageURL, "") << "a foreign host is dropped";
  EXPECT_EQ(articles[10].CoverImageURL, "/_talvo/news-covers/10");
  EXPECT_EQ(articles[11].CoverImageURL, "");
  EXPECT_EQ(articles[8].Tags, (std::vector<std::string>{"patch", "balance"}));

  shell::HttpResponse winter = get("/_talvo/news-covers/7");
  EXPECT_EQ(winter.status, 200);
  EXPECT_TRUE(winter.body.starts_with(kPngSignature));
  EXPECT_EQ(get("/_talvo/news-covers/8").status, 200) << "the API host";
  shell::HttpResponse html = get("/_talvo/news-covers/10");
  // Cover 10 is HTML behind its URL, so the proxy answers 502 instead of passing it on.
  EXPECT_EQ(html.status, 502) << "an HTML cover";
  EXPECT_EQ(html.body, "image unavailable\n");
  EXPECT_EQ(get("/_talvo/news-covers/9").status, 404);

  // A later list without article 7 takes its cover away.
  Json later = emulator.call("GET", "/news");
  Json kept = Json::array();
  for (const Json& article : later["updates"])
    if (article["id"] != 7) kept.push_back(article);
  emulator.call("PUT", "/news", {{"updates", kept}});
  auto second = loadNews();
  EXPECT_EQ(second.count(7), 0u);
  EXPECT_EQ(get("/_talvo/news-covers/7").status, 404);
  EXPECT_EQ(get("/_talvo/news-covers/8").status, 200);
}

TEST_F(AssetProxyEmulator, ANewsFailureIsReportedAndKeepsTheCovers) {
  // A first successful load registers the covers that the failing reload must keep.
  loadNews();
  emulator.fault({{"path", "/api/launcher/updates"}, {"status", 500}, {"body", "{\"error\":\"down\"}"}});
  auto failed = news.GetNews();
  ASSERT_FALSE(failed.ok());
  EXPECT_FALSE(failed.message().empty());
  // The failed reload left cover 7 servable.
  EXPECT_EQ(get("/_talvo/news-covers/7").status, 200);
}

TEST_F(AssetProxyEmulator, AnswersOtherMethodsWith405) {
  loadNews();
  for (const char* path : {"/_talvo/item-icons/42.png", "/_talvo/news-covers/7"}) {
    shell::HttpResponse response = get(path, "", "POST");
    EXPECT_EQ(response.status, 405) << path;
    EXPECT_EQ(response.headers.get("Allow"), "GET") << path;
  }
  // The POSTs reached no upstream: the only emulator request is the news list fetched by loadNews.
  EXPECT_TRUE(emulator.requests().size() == 1u) << "only the news list was fetched";
}

}  // namespace
}  // namespace talvo
