/*
 * Checks a URL with webURLForBrowser and, only if that passes, starts xdg-open detached with the
 * normalised form.
 */
#include "identity/browser_open.h"

#include "identity/detached_process.h"
#include "identity/uri.h"

namespace talvo::identity {

Result<std::string> webURLForBrowser(const std::string& url) {
  auto parsed = parseUri(url);
  if (!parsed || parsed->host.empty() || (parsed->scheme != "https" && parsed->scheme != "http")) {
    return Error(kRefusingNonWebURL);
  }
  return parsed->normalized;
}

Status openBrowser(const std::string& url) {
  auto checked = webURLForBrowser(url);
  if (!checked) return checked.error();
  return openPlatformBrowser(*checked);
}

Status openPlatformBrowser(const std::string& url) { return startDetached({"xdg-open", url}); }

Status OpenExternal(const std::string& url) {
  if (url.empty()) return okStatus();
  return openBrowser(url);
}

}  // namespace talvo::identity
