/*
 * Drives AssetProxy::ServeHTTP against a scripted upstream to fix how local /_talvo/ paths become
 * upstream requests and how upstream answers become local responses. FakeUpstream hands the proxy
 * a fetch callback that logs each request and replays one canned response or error, so each test
 * can check both what was sent and what came back. Item icons map straight onto a URL under the
 * base address, while news covers resolve only through the proxy's cover table, which tests fill
 * with replace(). Method and path checks must refuse requests before any fetch happens.
 */
#include "desktop/asset_proxy.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace talvo::desktop {
namespace {

using shell::HttpRequest;
using shell::HttpResponse;

// The first eight bytes are the signature that the sniffing names image/png; the text after them
// only pads the body.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "rest of a picture";

// An upstream that answers from a script and remembers what it was asked.
struct FakeUpstream {
  service::HttpResponse answer;
  std::optional<Error> failure;
  std::vector<service::HttpRequest> seen;
  std::mutex mutex;

  // The callback captures this, so a FakeUpstream must outlive every proxy built from it; the lock
  // serializes calls that append to seen.
  AssetProxy::Fetch fetch() {
    return [this](const service::HttpRequest& request) -> Result<service::HttpResponse> {
      std::lock_guard lock(mutex);
      seen.push_back(request);
      // A scripted failure takes precedence over answer and stands for a request that got no
      // response at all.
      if (failure) return *failure;
      return answer;
    };
  }
};

// Builds an answer with no headers, so each test sets only the headers it checks.
service::HttpResponse upstream(int status, std::string body) {
  service::HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

// Shapes a request as the page would send it; method defaults to GET, the one method the proxy
// accepts.
HttpRequest get(std::string path, std::string method = "GET") {
  HttpRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  return request;
}

TEST(AssetProxy, FetchesAnIconWithoutRedirectsWithinTenSecondsAndItsLimit) {
  FakeUpstream up;
  up.answer = upstream(200, kPng);
  // The base ends in a slash and the request carries v=3, yet the expected URL is base host plus
  // /assets/icons/items-cache/42.png with a single slash and no query.
  AssetProxy proxy("https://talvo.test/", up.fetch());
  HttpRequest request = get("/_talvo/item-icons/42.png");
  request.query = "v=3";
  HttpResponse response = proxy.ServeHTTP(request);
  EXPECT_EQ(response.status, 200);
  ASSERT_EQ(up.seen.size(), 1u);
  const service::HttpRequest& sent = up.seen[0];
  EXPECT_EQ(sent.url, "https://talvo.test/assets/icons/items-cache/42.png") << "one slash, no query";
  EXPECT_EQ(sent.method, "GET");
  EXPECT_FALSE(sent.followRedirects);
  EXPECT_EQ(sent.timeout, std::chrono::seconds(10));
  // The body cap travels with the request; covers use kNewsCoverLimit instead, as the cover test
  // checks.
  EXPECT_EQ(sent.bodyLimit, kItemIconLimit);
  EXPECT_EQ(sent.headers.get("Accept"), "image/avif,image/webp,image/apng,image/*,*/*;q=0.8");
}

TEST(AssetProxy, PassesTheImageOnWithItsSniffedTypeAndOnlyTheCacheHeaders) {
  FakeUpstream up;
  up.answer = upstream(200, kPng);
  // Upstream claims text/html, but the expected Content-Type is the sniffed image/png, so the
  // upstream's own type is discarded.
  up.answer.headers.set("Content-Type", "text/html");
  // Set in lower case and read back as Cache-Control, so the test relies on header names matching
  // regardless of case.
  up.answer.headers.set("cache-control", "max-age=60");
  up.answer.headers.set("ETag", "\"e1\"");
  up.answer.headers.set("Expires", "Wed, 01 Jan 2031 00:00:00 GMT");
  up.answer.headers.set("Last-Modified", "Tue, 01 Dec 2026 00:00:00 GMT");
  // Set-Cookie and the CORS header must not pass through; only Cache-Control, ETag, Expires and
  // Last-Modified are copied.
  up.answer.headers.set("Set-Cookie", "a=b");
  up.answer.headers.set("Access-Control-Allow-Origin", "*");
  AssetProxy proxy("https://talvo.test", up.fetch());
  HttpResponse response = proxy.ServeHTTP(get("/_talvo/item-icons/1.png"));
  ASSERT_EQ(response.status, 200);
  EXPECT_EQ(response.body, kPng);
  EXPECT_EQ(response.headers.get("Content-Type"), "image/png");
  // Content-Length is computed from the body the proxy sends, here the size of kPng.
  EXPECT_EQ(response.headers.get("Content-Length"), std::to_string(kPng.size()));
  EXPECT_EQ(response.headers.get("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(response.headers.get("Cache-Control"), "max-age=60");
  EXPECT_EQ(response.headers.get("ETag"), "\"e1\"");
  EXPECT_EQ(response.headers.get("Expires"), "Wed, 01 Jan 2031 00:00:00 GMT");
  EXPECT_EQ(response.headers.get("Last-Modified"), "Tue, 01 Dec 2026 00:00:00 GMT");
  EXPECT_EQ(response.headers.get("Set-Cookie"), std::nullopt);
  EXPECT_EQ(response.headers.get("Access-Control-Allow-Origin"), std::nullopt);
}

TEST(AssetProxy, TurnsEveryUpstreamProblemIntoPlainTextAnswers) {
  struct Case {
    const char* name;
    service::HttpResponse answer;
    std::optional<Error> failure;
    int status;
    const char* body;
  };
  // A 200 with a valid PNG body still fails once readError is set, so a cut-off body is not passed
  // on.
  service::HttpResponse cutOff = upstream(200, kPng);
  cutOff.readError = Error("response body exceeds 1048576 bytes");
  // An error status whose body could not be read becomes 502 rather than letting the 404 through,
  // as the last case expects.
  service::HttpResponse brokenError = upstream(404, "");
  brokenError.readError = Error("connection reset");
  // The cases fix this mapping: send or read failures and a 200 that is not the wanted image give
  // 502 image unavailable; 204 and 3xx, which carry no image, give 502 Bad Gateway; upstream 404
  // and 503 keep their status but get a stock reason text instead of the upstream body.
  const std::vector<Case> cases = {
      {"send failure", {}, Error("Could not resolve host"), 502, "image unavailable\n"},
      {"over the limit", cutOff, std::nullopt, 502, "image unavailable\n"},
      {"jpeg icon", upstream(200, "\xFF\xD8\xFF\xE0"), std::nullopt, 502, "image unavailable\n"},
      {"html", upstream(200, "<html><body>x</body></html>"), std::nullopt, 502, "image unavailable\n"},
      {"redirect", upstream(301, ""), std::nullopt, 502, "Bad Gateway\n"},
      {"not modified", upstream(304, ""), std::nullopt, 502, "Bad Gateway\n"},
      {"no content", upstream(204, ""), std::nullopt, 502, "Bad Gateway\n"},
      {"not found", upstream(404, "{\"error\":\"x\"}"), std::nullopt, 404, "Not Found\n"},
      {"unavailable", upstream(503, "down"), std::nullopt, 503, "Service Unavailable\n"},
      {"error body cut off", brokenError, std::nullopt, 502, "image unavailable\n"},
  };
  for (const Case& c : cases) {
    FakeUpstream up;
    up.answer = c.answer;
    up.failure = c.failure;
    AssetProxy proxy("https://talvo.test", up.fetch());
    HttpResponse response = proxy.ServeHTTP(get("/_talvo/item-icons/5.png"));
    EXPECT_EQ(response.status, c.status) << c.name;
    EXPECT_EQ(response.body, c.body) << c.name;
    // Every error answer is plain text marked nosniff, so none of these upstream bodies is passed
    // on.
    EXPECT_EQ(response.headers.get("Content-Type"), "text/plain; charset=utf-8") << c.name;
    EXPECT_EQ(response.headers.get("X-Content-Type-Options"), "nosniff") << c.name;
  }
}

TEST(AssetProxy, CoversAcceptAnyImageButOnlyFromTheTable) {
  FakeUpstream up;
  // A GIF body is accepted for covers, unlike the JPEG body refused for an item icon above.
  up.answer = upstream(200, "GIF89a....");
  AssetProxy proxy("https://talvo.test", up.fetch());
  // With nothing in the table the id is unknown, so the proxy answers 404 without contacting the
  // upstream.
  EXPECT_EQ(proxy.ServeHTTP(get("/_talvo/news-covers/7")).status, 404) << "empty table";
  EXPECT_TRUE(up.seen.empty());
  // The fetched URL is the stored table value verbatim, not one built from the base address.
  proxy.covers().replace({{7, "https://talvo.test/c.gif"}});
  HttpResponse response = proxy.ServeHTTP(get("/_talvo/news-covers/7"));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.headers.get("Content-Type"), "image/gif");
  ASSERT_EQ(up.seen.size(), 1u);
  EXPECT_EQ(up.seen[0].url, "https://talvo.test/c.gif");
  EXPECT_EQ(up.seen[0].bodyLimit, kNewsCoverLimit);
  EXPECT_EQ(proxy.ServeHTTP(get("/_talvo/news-covers/8")).status, 404);
  // 07 is refused although it names the same number as 7, since ids must be in plain decimal form.
  EXPECT_EQ(proxy.ServeHTTP(get("/_talvo/news-covers/07")).status, 404);
}

TEST(AssetProxy, RefusesOtherMethodsAndPathsBeforeAnyFetch) {
  FakeUpstream up;
  up.answer = upstream(200, kPng);
  AssetProxy proxy("https://talvo.test", up.fetch());
  proxy.covers().replace({{7, "https://talvo.test/c.png"}});
  // Method is checked before path: even /elsewhere answers 405 with Allow: GET, and HEAD is
  // refused like the rest.
  for (const char* path : {"/_talvo/item-icons/1.png", "/_talvo/news-covers/7", "/elsewhere"}) {
    for (const char* method : {"POST", "PUT", "DELETE", "HEAD"}) {
      HttpResponse response = proxy.ServeHTTP(get(path, method));
      EXPECT_EQ(response.status, 405) << method << " " << path;
      EXPECT_EQ(response.headers.get("Allow"), "GET");
      EXPECT_EQ(response.body, "Method Not Allowed\n");
    }
  }
  // An unknown prefix, a missing .png suffix and an id above 2147483647 all get the plain 404
  // text.
  for (const char* path : {"/elsewhere", "/_talvo/", "/_talvo/item-icons/1", "/_talvo/item-icons/2147483648.png"}) {
    HttpResponse response = proxy.ServeHTTP(get(path));
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(response.body, "404 page not found\n");
  }
  // None of the refused requests may reach the upstream.
  EXPECT_TRUE(up.seen.empty());
}

}  // namespace
}  // namespace talvo::desktop
