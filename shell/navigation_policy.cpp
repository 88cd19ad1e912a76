/*
 * Classifies a URI as the page's own, a listed frame address, or refused. navigationAllowed then
 * lets frame addresses through only when the load is not known to be top-level.
 */
#include "shell/navigation_policy.h"

#include <algorithm>

namespace talvo::shell {

NavigationTarget classifyNavigation(const NavigationRules& rules, std::string_view uri) {
  if (uri == "about:blank") return NavigationTarget::page;
  if (!rules.pageOrigin.empty() && uri.size() > rules.pageOrigin.size() && uri.starts_with(rules.pageOrigin) &&
      uri[rules.pageOrigin.size()] == '/') {
    return NavigationTarget::page;
  }
  bool listed = std::any_of(rules.frameUrls.begin(), rules.frameUrls.end(),
                            [uri](const std::string& allowed) { return !allowed.empty() && uri == allowed; });
  return listed ? NavigationTarget::frameOnly : NavigationTarget::refused;
}

bool navigationAllowed(NavigationTarget target, bool mainFrame) {
  switch (target) {
    case NavigationTarget::page:
      return true;
    case NavigationTarget::frameOnly:
      return !mainFrame;
    case NavigationTarget::refused:
      return false;
  }
  // Refuses any value outside the three enumerators.
  return false;
}

}  // namespace talvo::shell
