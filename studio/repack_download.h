// Saving a finished cache build: what the services must have said about it
// before it may be downloaded (pure), and the download itself, streamed into
// a temporary file beside the target and hashed while it is written, renamed
// over the target only when length and SHA-256 match.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvo::studio {

// The largest build the launcher saves: 8 GiB.
inline constexpr int64_t kMaxCacheBuildBytes = 8LL * 1024 * 1024 * 1024;

struct VerifiedBuild {
  int64_t bytes = 0;
  std::string sha256;  // lower-case hex
};

// From a "status" answer: "status" "complete" and "verified" true ("the full
// cache build has not passed verification"), a lower-hex "sha256" ("cache
// build has no verified digest"), "bytes" a whole JSON number in 1 to 8 GiB
// ("invalid cache build length"). Pure.
Result<VerifiedBuild> verifiedBuild(const OrderedJson& status);

// GETs the build's "/download" with the bearer token, the client user agent
// and the installation's identity headers (no Accept), 1800 s for the whole
// transfer. Errors: "invalid cache build request" (no token or a bad id,
// before sending), the services' message for a status other than 200,
// "downloaded cache identity differs from the verified build" (the
// "X-Talvo-SHA256" header is not exactly the digest), "full cache download
// failed length or SHA-256 verification", or the transfer's or the file's
// error. The body goes to ".talvo-cache-XXXXXX.part" in the target's
// directory (mode 0600); at most `build.bytes` + 1 bytes are written. The
// part file is removed on every failure, so the target is either untouched
// or the whole verified build. Blocks the calling thread.
Status downloadCacheBuild(const std::string& token, const std::string& id, const std::filesystem::path& target,
                          const VerifiedBuild& build);

}  // namespace talvo::studio
