// The page's Content-Security-Policy. The page is the embedded front end
// alone: its scripts, styles, fonts and images are files of its own origin
// (remote images come through the asset proxy on that origin too) and it
// posts no form. So everything is limited to the page's own origin, and what
// it never does is refused outright; an injected script or style, a plugin
// or a page framing the launcher gets nothing.
// The one frame the page shows is the web site's world map: the frame source
// is exactly the web origin's "/map" (a path without a trailing slash matches
// that path alone), so no other page of the site and no other site loads in
// a frame.
// The one inline script is the import map that names three.js for the 3D
// previews; it is allowed by its digest alone (index.html holds it).
// Images may also be data: addresses, so that markup the services send (the
// two-factor QR code) is shown as an image, where it can run no script,
// rather than inserted into the page.
#pragma once

#include <string>
#include <string_view>

#include "shell/http.h"

namespace talvo {

// Stands for the web origin (a build setting) in the policy below.
inline constexpr const char kWebOriginMarker[] = "{web-origin}";

inline constexpr const char kLauncherContentSecurityPolicy[] =
    "default-src 'self'; script-src 'self' 'sha256-4n67SfHe3FcTY2tJS3V/OIdxKCEbA62SahFOL06WQOQ='; "
    "style-src 'self'; img-src 'self' data:; font-src 'self'; "
    "connect-src 'self'; frame-src {web-origin}/map; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// The policy with the web origin in place of its marker.
std::string launcherContentSecurityPolicyText(std::string_view webOrigin);

// Sets Content-Security-Policy on every response, whatever the path or
// status.
shell::Middleware launcherContentSecurityPolicy(std::string_view webOrigin);

}  // namespace talvo
