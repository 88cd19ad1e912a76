// The cache build's one generic action: which request an operation names
// (pure) and the checked action that sends the page's JSON text unchanged.
// Builds and raw import sessions live on the services; nothing is kept here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace talvo::studio {

// The most body text one action may send: 32 MiB.
inline constexpr int64_t kRepackBodyLimit = 32LL * 1024 * 1024;

// The launcher API base followed by "/admin/cache/sprite-groups/repack".
std::string repackBase();

// 32 lower-case hexadecimal characters: a build or raw import session id. Pure.
bool isRepackId(std::string_view id);

struct RepackEndpoint {
  std::string method;
  std::string url;
};

// The method and URL of `operation` ("list", "start", "status", "delete",
// "clear-import", "begin-import", "import-files", "finish-import",
// "abort-import"). "status", "delete" and "abort-import" need a valid `id`
// ("invalid cache build identifier"); any other name is "unsupported cache
// repack operation". Pure.
Result<RepackEndpoint> repackEndpoint(const std::string& operation, const std::string& id);

// Sends one operation's body and returns the decoded answer. The import and
// the save run their steps through this, so a test can stand in for the
// services.
using RepackSend =
    std::function<Result<OrderedJson>(const std::string& operation, const std::string& id, std::string body)>;

// The services' send for `token`: the endpoint of `operation` through
// spriteEditorRequest (120 s, 72 MiB answer). The body is moved into the
// request, never copied: an import batch is the largest thing it holds.
RepackSend repackSender(std::string token);

// The page's action: the endpoint's checks, then "raw sprite batch exceeds
// 32 MiB" for a longer body and "invalid cache repack request" for a body
// that is not a JSON object; only then is it sent. Calling thread.
Result<OrderedJson> repackAction(const RepackSend& send, const std::string& operation, const std::string& id,
                                 std::string body);

}  // namespace talvo::studio
