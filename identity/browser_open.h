// Opening web pages in the user's browser: only http and https addresses
// with a host, handed to the desktop's `xdg-open` as its one argument, never
// through a shell. Any thread; nothing here waits for the browser.
#pragma once

#include <string>

#include "base/result.h"

namespace talvo::identity {

inline constexpr const char kRefusingNonWebURL[] = "refusing non-web URL";

// The URL to hand to the browser, normalised (scheme in lower case), when it
// is an absolute http or https URL with a host; otherwise kRefusingNonWebURL.
// Pure.
Result<std::string> webURLForBrowser(const std::string& url);

// Opens `url` after the check above; nothing starts when it fails.
Status openBrowser(const std::string& url);

// Starts "xdg-open URL" without waiting; a failure to start is the result.
Status openPlatformBrowser(const std::string& url);

// The page's way out to the web: nothing for an empty URL, else openBrowser.
Status OpenExternal(const std::string& url);

}  // namespace talvo::identity
