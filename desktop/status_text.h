// The standard reason phrases of HTTP statuses, for the plain-text bodies of
// the page's own error answers. Pure.
#pragma once

#include <string_view>

namespace talvo::desktop {

// The phrase of a known status ("Not Found" for 404), empty for an unknown one.
std::string_view statusText(int status);

}  // namespace talvo::desktop
