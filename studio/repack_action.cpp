/*
 * Maps cache-repack operation names to HTTP requests and sends them. kOperations is a table from
 * each name to its method, URL suffix and whether it needs an id. repackEndpoint looks a name up
 * in it and builds the URL, checking the id where the row demands one. repackSender wraps
 * spriteEditorRequest in a RepackSend that parses each answer as ordered JSON. repackAction is the
 * page's checked entry point: it validates the operation and body, then hands them to any
 * RepackSend.
 */
#include "studio/repack_action.h"

#include <exception>
#include <utility>

#include "app/config/patterns.h"
#include "studio/studio_requests.h"

namespace talvo::studio {
namespace {

enum class IdRule { None, Required };

struct Operation {
  const char* name;
  const char* method;
  const char* suffix;  // after the base; "/{id}" rows add the id after it
  bool idInPath;
  IdRule idRule;
};

// For example, "status" with id ID gives GET base + "/" + ID, and "abort-import" gives DELETE base
// + "/raw/" + ID.
constexpr Operation kOperations[] = {
    {"list", "GET", "", false, IdRule::None},
    {"start", "POST", "", false, IdRule::None},
    {"status", "GET", "/", true, IdRule::Required},
    {"delete", "DELETE", "/", true, IdRule::Required},
    {"clear-import", "DELETE", "/raw", false, IdRule::None},
    {"begin-import", "POST", "/begin-import", false, IdRule::None},
    {"import-files", "POST", "/import-files", false, IdRule::None},
    {"finish-import", "POST", "/finish-import", false, IdRule::None},
    {"abort-import", "DELETE", "/raw/", true, IdRule::Required},
};

}  // namespace

std::string repackBase() { return studioURL("/admin/cache/sprite-groups/repack"); }

bool isRepackId(std::string_view id) { return matchesBounded(id, processPatterns().repackId, 32); }

Result<RepackEndpoint> repackEndpoint(const std::string& operation, const std::string& id) {
  for (const Operation& known : kOperations) {
    if (operation != known.name) continue;
    // Rows with IdRule::None ignore the id, so "list" with any id, or none, succeeds.
    if (known.idRule == IdRule::Required && !isRepackId(id)) return Error("invalid cache build identifier");
    std::string url = repackBase() + known.suffix;
    if (known.idInPath) url += id;
    return RepackEndpoint{known.method, std::move(url)};
  }
  // Names are matched exactly, so case counts.
  return Error("unsupported cache repack operation");
}

RepackSend repackSender(std::string token) {
  // The token is moved into the closure once, and every call of this sender reuses it.
  return [token = std::move(token)](const std::string& operation, const std::string& id,
                                    std::string body) -> Result<OrderedJson> {
    Result<RepackEndpoint> endpoint = repackEndpoint(operation, id);
    if (!endpoint) return endpoint.error();
    Result<EncodedJson> answer = spriteEditorRequest(endpoint->method, endpoint->url, std::move(body), token);
    if (!answer) return answer.error();
    // The import and the download look into these answers.
    OrderedJson decoded = OrderedJson::parse(answer->text(), nullptr, false);
    if (decoded.is_discarded()) return Error("json: the cache build answer could not be read");
    return decoded;
  };
}

Result<OrderedJson> repackAction(const RepackSend& send, const std::string& operation, const std::string& id,
                                 std::string body) {
  Result<RepackEndpoint> endpoint = repackEndpoint(operation, id);
  if (!endpoint) return endpoint.error();
  // Size is checked before parsing, so an oversized body is never parsed.
  if (static_cast<int64_t>(body.size()) > kRepackBodyLimit) return Error("raw sprite batch exceeds 32 MiB");
  bool isObject = false;
  try {
    // Any valid JSON that is not an object is refused, such as "[]" or "3"; parse errors land in
    // the catch.
    isObject = Json::parse(body).is_object();
  } catch (const std::exception&) {
    isObject = false;
  }
  if (!isObject) return Error("invalid cache repack request");
  return send(operation, id, std::move(body));
}

}  // namespace talvo::studio
