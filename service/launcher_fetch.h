// The two ways the launcher reads the launcher document from the services.
#pragma once

#include <string>

#include "base/result.h"
#include "service/launcher_document.h"
#include "service/request_operations.h"

namespace talvo::service {

inline constexpr Timeout kStrictFetchDeadline = std::chrono::seconds(30);
inline constexpr Timeout kPlainFetchTimeout = std::chrono::seconds(10);

// The API origin followed by "/api/launcher".
std::string launcherAPIBase();

// The strict fetch: a GET of the launcher API base through the asset client
// with only "User-Agent" and "Accept" of its own (no token, no installation
// headers), `deadline` on the whole exchange, a 1 MiB body limit. An answer
// reached through a redirect is refused. Errors: the transport's text,
// "launcher API redirects are not permitted", the body's read error or the
// decoder's text for status 200, else "api status %d" or
// "api status %d: <read error>". Blocks; any thread.
Result<launcherPayload> fetchLauncherAPI(Timeout deadline = kStrictFetchDeadline);

// The plain fetch: getJSONWithLimit of the launcher API base, no token,
// `timeout` (10 seconds), 1 MiB; redirects are followed. Blocks; any thread.
Result<LauncherPayloadFull> fetchLauncherAPIFull(Timeout timeout = kPlainFetchTimeout);

}  // namespace talvo::service
