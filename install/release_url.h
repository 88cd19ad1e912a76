// Immutable release URLs: the only URLs a release file is fetched from. One
// URL names one file of one version forever, so a fetched file can be pinned
// by the version's signed manifest.
#pragma once

#include <string>

#include "install/release_trust.h"

namespace talvo::install {

// True when `url` parses and is exactly https://<API host>[:443]/client-releases/
// <version>/artifacts/<file>: scheme "https" in any case, no user
// information, host equal to the API origin's host ignoring case, port absent
// or 443, the path byte for byte (no dot segments, no percent-encoding), and
// no query or fragment. Pure.
bool validateImmutableDesktopURL(const std::string& url, const std::string& version, const std::string& fileName,
                                 const ReleaseTrust& trust = builtInReleaseTrust());

}  // namespace talvo::install
