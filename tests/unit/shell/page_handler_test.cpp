#include "shell/page_handler.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "app/content_policy.h"
#include "app/launcher.h"
#include "app/map_isolation.h"

namespace talvo::shell {
namespace {

// GLib's newly allocated text as a string, freed.
std::string takeText(gchar* text) {
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

// A resource bundle built in memory from a few files.
class TestResource {
 public:
  TestResource() {
    std::string xml =
        "<gresources><gresource prefix=\"/t/site\">"
        "<file>index.html</file><file>js/app.js</file><file>a b.css</file>"
        "</gresource></gresources>";
    dir_ = takeText(g_dir_make_tmp("talvo-res-XXXXXX", nullptr));
    write("index.html", "<h1>home</h1>");
    write("js/app.js", "export {};");
    write("a b.css", "body{}");
    write("res.xml", xml);
    std::string target = dir_ + "/res.gresource";
    std::string command =
        "glib-compile-resources --sourcedir=" + dir_ + " --target=" + target + " " + dir_ + "/res.xml";
    EXPECT_EQ(std::system(command.c_str()), 0);
    resource_ = g_resource_load(target.c_str(), nullptr);
  }
  ~TestResource() {
    if (resource_ != nullptr) g_resource_unref(resource_);
    std::system(("rm -rf " + dir_).c_str());
  }
  GResource* get() const { return resource_; }

 private:
  void write(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/" + name;
    g_mkdir_with_parents(takeText(g_path_get_dirname(path.c_str())).c_str(), 0755);
    g_file_set_contents(path.c_str(), content.c_str(), static_cast<gssize>(content.size()), nullptr);
  }
  std::string dir_;
  GResource* resource_ = nullptr;
};

HttpRequest get(std::string path) {
  HttpRequest request;
  request.path = std::move(path);
  return request;
}

TEST(SafeRelativePath, KeepsRequestsInsideTheRoot) {
  struct Case {
    const char* path;
    const char* expected;  // nullptr: refused
  };
  for (const Case& c :
       {Case{"/index.html", "index.html"}, Case{"/js/app.js", "js/app.js"}, Case{"/a%20b.css", "a b.css"},
        Case{"/../etc/passwd", nullptr}, Case{"/js/../../x", nullptr}, Case{"/%2e%2e/x", nullptr},
        Case{"/js//app.js", nullptr}, Case{"/./index.html", nullptr}, Case{"/a%00b", nullptr}, Case{"/a%2", nullptr},
        Case{"/a%zz", nullptr}, Case{"/a\\..\\b", nullptr}, Case{"relative", nullptr}}) {
    auto safe = safeRelativePath(c.path);
    if (c.expected == nullptr)
      EXPECT_FALSE(safe.has_value()) << c.path;
    else
      EXPECT_EQ(safe.value_or("<refused>"), c.expected) << c.path;
  }
}

TEST(PageHandler, ServesEmbeddedFilesThenFallbackThen404) {
  TestResource resource;
  EmbeddedFiles files(resource.get(), "/t/site");
  int fallbackCalls = 0;
  HttpHandler handler = makePageHandler(
      files,
      [&](const HttpRequest& request) {
        ++fallbackCalls;
        return request.path == "/_talvo/x" ? textResponse(200, "from fallback") : textResponse(404, "nope");
      },
      nullptr);

  HttpResponse root = handler(get("/"));
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.body, "<h1>home</h1>");
  EXPECT_EQ(root.headers.get("content-type").value_or(""), "text/html; charset=utf-8");

  HttpResponse script = handler(get("/js/app.js"));
  EXPECT_EQ(script.headers.get("Content-Type").value_or(""), "text/javascript; charset=utf-8");
  EXPECT_EQ(handler(get("/a%20b.css")).body, "body{}");
  EXPECT_EQ(fallbackCalls, 0);

  EXPECT_EQ(handler(get("/_talvo/x")).body, "from fallback");
  EXPECT_EQ(handler(get("/missing.js")).status, 404);
  EXPECT_EQ(fallbackCalls, 2);

  HttpRequest post = get("/index.html");
  post.method = "POST";
  handler(post);
  EXPECT_EQ(fallbackCalls, 3);  // only GET and HEAD are answered from the embedded files
}

TEST(PageHandler, WithoutFallbackAMissingFileIsA404) {
  TestResource resource;
  EmbeddedFiles files(resource.get(), "/t/site");
  HttpHandler handler = makePageHandler(files, nullptr, nullptr);
  EXPECT_EQ(handler(get("/../index.html")).status, 404);
  EXPECT_EQ(handler(get("/nothing")).status, 404);
  HttpRequest head = get("/index.html");
  head.method = "HEAD";
  HttpResponse response = handler(head);
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.body.empty());
}

TEST(LauncherMapIsolation, SetsTheThreeHeadersOnEveryResponse) {
  TestResource resource;
  EmbeddedFiles files(resource.get(), "/t/site");
  HttpHandler handler = makePageHandler(
      files,
      [](const HttpRequest&) {
        HttpResponse response = textResponse(502, "upstream failed");
        response.headers.set("cross-origin-opener-policy", "unsafe-none");  // must not survive
        return response;
      },
      launcherMapIsolation("https://talvo.test"));
  for (const char* path : {"/index.html", "/_talvo/news-covers/1", "/../escape"}) {
    HttpResponse response = handler(get(path));
    EXPECT_EQ(response.headers.get("Cross-Origin-Opener-Policy").value_or(""), "same-origin") << path;
    EXPECT_EQ(response.headers.get("Cross-Origin-Embedder-Policy").value_or(""), "require-corp") << path;
    EXPECT_EQ(response.headers.get("Permissions-Policy").value_or(""),
              "cross-origin-isolated=(self \"https://talvo.test\")")
        << path;
    int openerHeaders = 0;
    for (const auto& [name, value] : response.headers.entries()) {
      if (g_ascii_strcasecmp(name.c_str(), "Cross-Origin-Opener-Policy") == 0) ++openerHeaders;
    }
    EXPECT_EQ(openerHeaders, 1) << path;
  }
}

// The launcher's own handler: the embedded page under its content policy
// and the isolation headers, on pages, on the fallback's answers and on 404s.
TEST(LauncherPageHandler, EveryAnswerCarriesTheContentPolicyAndTheIsolationHeaders) {
  HttpHandler handler = launcherPageHandler();
  for (const char* path : {"/index.html", "/js/app.js", "/views/_updating.html", "/no-such-file.js"}) {
    HttpResponse response = handler(get(path));
    std::string policy = response.headers.get("Content-Security-Policy").value_or("");
    EXPECT_EQ(policy, launcherContentSecurityPolicyText("https://talvo.test")) << path;
    EXPECT_TRUE(policy.starts_with("default-src 'self'; ")) << path;
    EXPECT_EQ(response.headers.get("Cross-Origin-Opener-Policy").value_or(""), "same-origin") << path;
  }
  EXPECT_EQ(handler(get("/index.html")).status, 200);
  EXPECT_EQ(handler(get("/no-such-file.js")).status, 404);
}

// What the policy leaves out is what keeps injected content inert. The
// exceptions are data: images, where markup from the services (the
// two-factor QR code) is shown as an image and runs nothing, and the one
// frame source, the web origin's map page; data: and other origins are
// allowed nowhere else.
TEST(LauncherContentSecurityPolicy, AllowsOnlyThePagesOwnOriginAndTheMapFrame) {
  std::string policy = launcherContentSecurityPolicyText("https://talvo.test");
  for (const std::string exception : {"img-src 'self' data:;", "frame-src https://talvo.test/map;"}) {
    ASSERT_NE(policy.find(exception), std::string::npos) << exception;
    policy.erase(policy.find(exception), exception.size());
  }
  for (const char* absent : {"'unsafe-inline'", "'unsafe-eval'", "data:", "blob:", "http:", "https:", "*", "talvo.test",
                             "frame-src", "child-src", "{web-origin}"}) {
    EXPECT_EQ(policy.find(absent), std::string::npos) << absent;
  }
  for (const char* present : {"default-src 'self'", "object-src 'none'", "base-uri 'none'", "frame-ancestors 'none'"}) {
    EXPECT_NE(policy.find(present), std::string::npos) << present;
  }
}

// The frame source names exactly the configured origin's "/map": no trailing
// slash (which would allow every path below it) and no other path.
TEST(LauncherContentSecurityPolicy, NamesTheConfiguredWebOriginsMapAsTheOnlyFrameSource) {
  std::string policy = launcherContentSecurityPolicyText("https://talvo.gg");
  EXPECT_NE(policy.find("; frame-src https://talvo.gg/map; "), std::string::npos) << policy;
  EXPECT_EQ(policy.find("{web-origin}"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("/map/"), std::string::npos) << policy;
}

}  // namespace
}  // namespace talvo::shell
