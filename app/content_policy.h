// The page's Content-Security-Policy. The page is the embedded front end
// alone: its scripts, styles, fonts and images are files of its own origin
// (remote images come through the asset proxy on that origin too), it loads
// no frame and posts no form. So everything is limited to the page's own
// origin, and what it never does is refused outright; an injected script or
// style, a plugin, a frame or a page framing the launcher gets nothing.
// Images may also be data: addresses, so that markup the services send (the
// two-factor QR code) is shown as an image, where it can run no script,
// rather than inserted into the page.
#pragma once

#include "shell/http.h"

namespace talvo {

inline constexpr const char kLauncherContentSecurityPolicy[] =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; font-src 'self'; "
    "connect-src 'self'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// Sets Content-Security-Policy on every response, whatever the path or
// status.
shell::Middleware launcherContentSecurityPolicy();

}  // namespace talvo
