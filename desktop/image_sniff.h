// What an answer's first bytes say it is, by the content-sniffing rules web
// browsers share (the WHATWG MIME Sniffing standard): the image signatures in
// full, and enough of the rest (markup, XML, PDF, PostScript, text with a
// byte order mark, other text, binary) that nothing else passes for an image.
// Only the first 1445 bytes are looked at. Pure.
#pragma once

#include <string>
#include <string_view>

namespace talvo::desktop {

// "image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp",
// "image/x-icon"; otherwise a type that does not begin with "image/", such as
// "text/html; charset=utf-8", "text/plain; charset=utf-8" or
// "application/octet-stream".
std::string sniffContentType(std::string_view bytes);

}  // namespace talvo::desktop
