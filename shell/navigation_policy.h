// Where the web view may go. The page stays on its own origin; links to the
// outside are opened through the bound methods, never inside the window.
// The one exception is a short list of exact addresses that the page shows
// in a frame (the web site's map), which never become the top-level page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvo::shell {

enum class NavigationTarget {
  refused,    // nowhere in the window
  page,       // the page's own origin (or about:blank): anywhere
  frameOnly,  // one of the listed frame addresses: in a frame, never on top
};

struct NavigationRules {
  std::string pageOrigin;              // scheme://host, no trailing slash
  std::vector<std::string> frameUrls;  // exact addresses allowed in a frame
};

// Classifies a request URI as WebKit hands it over (already in canonical
// form). Frame addresses match exactly: another path, a query, a fragment,
// user information, a port or another scheme is refused.
NavigationTarget classifyNavigation(const NavigationRules& rules, std::string_view uri);

// Whether a navigation may go on. `mainFrame` is true when it is known to
// load the top-level page; a navigation whose frame is not yet known passes
// when it may load in some frame and is checked again once it is known.
bool navigationAllowed(NavigationTarget target, bool mainFrame);

}  // namespace talvo::shell
