#include "shell/navigation_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace talvo::shell {
namespace {

const NavigationRules kRules{"talvo-app://launcher", {"https://talvo.test/map"}};

struct Case {
  const char* uri;
  bool inFrame;  // may load in a frame
  bool onTop;    // may become the top-level page
};

// Every address the web view may be asked to load, and where it may go.
TEST(NavigationPolicy, AllowsThePageEverywhereAndTheMapOnlyInAFrame) {
  const Case cases[] = {
      {"talvo-app://launcher/index.html", true, true},
      {"talvo-app://launcher/views/map.html", true, true},
      {"about:blank", true, true},
      {"https://talvo.test/map", true, false},
      // Other paths of the web origin, and "/map" as a prefix.
      {"https://talvo.test/", false, false},
      {"https://talvo.test", false, false},
      {"https://talvo.test/mapx", false, false},
      {"https://talvo.test/map/", false, false},
      {"https://talvo.test/map/tiles", false, false},
      {"https://talvo.test/map?x=1", false, false},
      {"https://talvo.test/map#here", false, false},
      {"https://talvo.test/maps", false, false},
      {"https://talvo.test/%6Dap", false, false},
      {"https://talvo.test/other/map", false, false},
      // Other hosts, ports and schemes.
      {"http://talvo.test/map", false, false},
      {"wss://talvo.test/map", false, false},
      {"https://talvo.test:8443/map", false, false},
      {"https://api.talvo.test/map", false, false},
      {"https://talvo.test.evil.example/map", false, false},
      {"https://eviltalvo.test/map", false, false},
      {"https://evil.example/map", false, false},
      {"https://evil.example/https://talvo.test/map", false, false},
      // User information before the host.
      {"https://talvo.test@evil.example/map", false, false},
      {"https://user:pass@talvo.test/map", false, false},
      {"https://evil.example#@talvo.test/map", false, false},
      // The page's origin as a prefix of another origin.
      {"talvo-app://launcher.evil/index.html", false, false},
      {"talvo-app://launcher@evil/index.html", false, false},
      {"talvo-app://launcher", false, false},
      {"talvo://launcher/index.html", false, false},
      {"", false, false},
      {"data:text/html,<p>x</p>", false, false},
      {"javascript:alert(1)", false, false},
  };
  for (const Case& c : cases) {
    NavigationTarget target = classifyNavigation(kRules, c.uri);
    EXPECT_EQ(navigationAllowed(target, false), c.inFrame) << c.uri;
    EXPECT_EQ(navigationAllowed(target, true), c.onTop) << c.uri;
  }
}

TEST(NavigationPolicy, WithoutFrameAddressesOnlyThePageLoads) {
  const NavigationRules rules{"talvo-app://launcher", {""}};
  EXPECT_EQ(classifyNavigation(rules, "https://talvo.test/map"), NavigationTarget::refused);
  EXPECT_EQ(classifyNavigation(rules, ""), NavigationTarget::refused);
  EXPECT_EQ(classifyNavigation(rules, "talvo-app://launcher/index.html"), NavigationTarget::page);
}

}  // namespace
}  // namespace talvo::shell
