// Opening web pages: which URLs may reach the browser, and that they reach
// `xdg-open` as its one argument (a stand-in first on PATH records argv).
#include "identity/browser_open.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "build_settings.h"
#include "identity/session_state.h"
#include "identity/web_handoff.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::identity {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempHome;
using testing::writeFile;

TEST(WebURLForBrowser, AcceptsOnlyHttpAndHttpsWithAHost) {
  struct Case {
    const char* url;
    const char* opened;  // nullptr: refused
  };
  for (const Case& c : {
           Case{"https://talvo.test/account", "https://talvo.test/account"},
           Case{"HTTP://talvo.test", "http://talvo.test/"},
           Case{"https://talvo.test/a%20b?x=1#top", "https://talvo.test/a%20b?x=1#top"},
           Case{"https://user@talvo.test:8443/p", "https://user@talvo.test:8443/p"},
           Case{"file:///etc/passwd", nullptr},
           Case{"javascript:alert(1)", nullptr},
           Case{"data:text/html,<script>alert(1)</script>", nullptr},
           Case{"talvo://play?t=1", nullptr},
           Case{"ftp://talvo.test/file", nullptr},
           Case{"/account", nullptr},
           Case{"talvo.test/account", nullptr},
           Case{"https:///no-host", nullptr},
           Case{"https://", nullptr},
           Case{"-https://talvo.test", nullptr},
           Case{"", nullptr},
       }) {
    auto url = webURLForBrowser(c.url);
    if (c.opened == nullptr) {
      ASSERT_FALSE(url.ok()) << c.url << " gave " << *url;
      EXPECT_EQ(url.message(), "refusing non-web URL");
    } else {
      ASSERT_TRUE(url.ok()) << c.url;
      EXPECT_EQ(*url, c.opened);
    }
  }
}

// A stand-in `xdg-open` that appends its arguments, one per line, to a file.
class FakeOpener : public ::testing::Test {
 protected:
  // PATH is saved and then rebuilt with the temp bin directory first, so the script is found
  // before any system xdg-open, and /usr/bin and /bin are kept after it.
  void SetUp() override {
    if (const char* path = ::getenv("PATH")) previousPath_ = path;
    fs::path tool = home_.dir() / "bin" / "xdg-open";
    // The script prints each argument in brackets on its own line. A single bracketed line
    // therefore proves the URL arrived as one argument, with no splitting on blanks and no shell
    // expansion.
    writeFile(tool, "#!/bin/sh\nprintf '[%s]\\n' \"$@\" >> \"" + calls().string() + "\"\n");
    ::chmod(tool.c_str(), 0755);
    ::setenv("PATH", (tool.parent_path().string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", previousPath_.c_str(), 1); }

  fs::path calls() const { return home_.dir() / "calls"; }
  // What the opener recorded once `lines` lines arrived (it runs detached).
  std::string recorded(size_t lines) const {
    // This polls up to 200 times at 10 ms, about two seconds, because output arrives after
    // openBrowser returns. On timeout it returns whatever is there, so the failing comparison
    // shows it.
    for (int i = 0; i < 200; ++i) {
      std::string text = readFile(calls()).value_or("");
      if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return readFile(calls()).value_or("");
  }

  TempHome home_;
  std::string previousPath_;
};

TEST_F(FakeOpener, HandsTheNormalisedURLOverAsOneArgument) {
  ASSERT_TRUE(openBrowser("HTTPS://talvo.test/a b;$(touch x)").ok());
  // Traced: the scheme is lowercased and both blanks become %20, while ';', '$' and the
  // parentheses stay literal. The whole string reached the script inside one pair of brackets, so
  // the command text was never run.
  EXPECT_EQ(recorded(1), "[https://talvo.test/a%20b;$(touch%20x)]\n");
}

TEST_F(FakeOpener, RefusedURLsStartNothing) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/relative"}) {
    Status opened = OpenExternal(url);
    ASSERT_FALSE(opened.ok()) << url;
    EXPECT_EQ(opened.message(), "refusing non-web URL");
  }
  // An empty URL is ok here without launching anything, unlike webURLForBrowser, which refuses "".
  EXPECT_TRUE(OpenExternal("").ok()) << "an empty URL is nothing to do";
  ASSERT_TRUE(OpenExternal("https://talvo.test/after").ok());
  // Exactly one recorded line means none of the refused URLs, and not the empty one either,
  // started the script.
  EXPECT_EQ(recorded(1), "[https://talvo.test/after]\n") << "only the last call reached the opener";
}

TEST_F(FakeOpener, AMissingOpenerIsTheError) {
  ::setenv("PATH", (home_.dir() / "empty").c_str(), 1);
  Status opened = openBrowser("https://talvo.test/");
  ASSERT_FALSE(opened.ok());
  // PATH names a directory with no xdg-open, so the failure to start is reported rather than a
  // refused URL. TearDown still restores PATH.
  EXPECT_EQ(opened.message(), "start xdg-open: executable file not found");
}

// The path may start with only one '/', and it is accepted even when '@' follows. Anything else is
// refused: a missing '/', a '//' start, a backslash anywhere, tab, CR, LF, NUL or DEL. On length,
// "/" plus 2047 bytes (2048 in all) passes and one more byte fails.
TEST(WebSitePath, OnlyOneLeadingSlashKeepsTheWebOrigin) {
  struct Case {
    std::string target;
    bool accepted;
  };
  for (const Case& c : {
           Case{"/", true},
           Case{"/account", true},
           Case{"/account/security?tab=2#top", true},
           Case{"/@evil.example/x", true},
           Case{"/" + std::string(2047, 'a'), true},
           Case{"/" + std::string(2048, 'a'), false},
           Case{"", false},
           Case{"account", false},
           Case{"@evil.example/x", false},
           Case{".evil.example/x", false},
           Case{":8443@evil.example", false},
           Case{"//evil.example/x", false},
           Case{"///evil.example", false},
           Case{"/\\evil.example", false},
           Case{"\\/evil.example", false},
           Case{"/a\\b", false},
           Case{"/a\nb", false},
           Case{"/a\rb", false},
           Case{"/a\tb", false},
           Case{std::string("/a\0b", 4), false},
           Case{"/a\x7f", false},
       }) {
    EXPECT_EQ(isWebSitePath(c.target), c.accepted) << c.target;
  }
}

// Signed out, a site path opens the web origin followed by it; anything else
// is refused before the browser (or the services) hear of it.
TEST_F(FakeOpener, OpenWithHandoffOpensOnlyPathsOfTheWebSite) {
  // The session is built over two fresh fake token stores, and no token is written to them.
  testing::FakeTokenStore tokenItem;
  testing::FakeTokenStore spotifyItem;
  ConfigStore config{tokenItem, spotifyItem};
  SessionState session{config};
  // Each target is refused before the opener runs, with a message distinct from
  // webURLForBrowser's.
  for (const char* target : {"@evil.example/x", ".evil.example/x", "//evil.example/x", "/\\evil.example"}) {
    Status opened = OpenWithHandoff(session, target);
    ASSERT_FALSE(opened.ok()) << target;
    EXPECT_EQ(opened.message(), "refusing non-site path");
  }
  ASSERT_TRUE(OpenWithHandoff(session, "/account").ok());
  // The opened URL is build::kWebOrigin with the path appended directly, so the path's own leading
  // '/' is the separator.
  EXPECT_EQ(recorded(1), "[" + std::string(build::kWebOrigin) + "/account]\n") << "only the site path was opened";
}

}  // namespace
}  // namespace talvo::identity
