/*
 * Implements the definition calls. Each one takes the session token as bearer, checking the kind
 * first when it has one, then runs its own argument checks. It then builds one URL under the
 * definitions base path, sends one request and has the answer shaped by a record table.
 * boundMethods exposes the seven calls to the page by name. No state is kept between calls beyond
 * the session reference.
 */
#include "studio/definition_area.h"

#include <utility>

#include "service/request_operations.h"
#include "studio/definition_records.h"
#include "studio/studio_requests.h"
#include "studio/studio_urls.h"

namespace talvo::studio {
namespace {

// The services back up the files, write them and restart the game service
// before they answer.
constexpr Seconds kDefinitionPublishTimeout{290};
// The refusal text in TalvoDefinitionPreview spells out this same 100, so the two change together.
constexpr size_t kMaxPreviewIds = 100;

// Ends in a slash, so kinds and ids are appended directly.
const std::string kBase = "/admin/talvo-definitions/";

// For example, kind "npc" and id 42 give "/admin/talvo-definitions/npc/42".
std::string definitionPath(const std::string& kind, int64_t id) { return kBase + kind + "/" + std::to_string(id); }

}  // namespace

bool isDefinitionKind(const std::string& kind) { return kind == "item" || kind == "npc"; }

Result<std::string> DefinitionArea::token() const {
  std::string token = session_.token();
  // An empty token means no session, so the call is refused and nothing is sent.
  if (token.empty()) return Error("not signed in");
  return token;
}

Result<std::string> DefinitionArea::bearerFor(const std::string& kind) const {
  if (!isDefinitionKind(kind)) return Error("definition kind must be item or npc");
  return token();
}

Result<Json> DefinitionArea::TalvoDefinitionList(std::string kind, std::string search, int64_t page, int64_t per) {
  auto bearer = bearerFor(kind);
  if (!bearer) return bearer.error();
  QueryFields query = pagedSearch("", page, per);
  query.emplace_back("search", search);  // always, also when empty
  // The kind becomes the last path segment and the query follows "?"; the list table also shapes
  // each entry through kDefinitionListEntry.
  return getRecord(studioURL(kBase + kind + "?" + formQuery(query)), *bearer, kReadTimeout, kMiB,
                   records::kDefinitionList);
}

Result<Json> DefinitionArea::TalvoDefinitionGet(std::string kind, int64_t id) {
  auto bearer = bearerFor(kind);
  if (!bearer) return bearer.error();
  if (id < 0) return Error("definition id must be non-negative");
  return getRecord(studioURL(definitionPath(kind, id)), *bearer, kReadTimeout, kMiB, records::kDefinitionDetail);
}

// No id check: the services answer for any id, and refuse what they don't hold.
Result<Json> DefinitionArea::TalvoDefinitionSave(std::string kind, int64_t id, Json definition,
                                                 std::string expectedRevision) {
  auto bearer = bearerFor(kind);
  if (!bearer) return bearer.error();
  // The definition is moved into the body, and expectedRevision is sent even when it is empty.
  Json body{{"definition", std::move(definition)}, {"expectedRevision", expectedRevision}};
  return putRecord(studioURL(definitionPath(kind, id)), body, *bearer, records::kDefinitionDetail);
}

Result<Json> DefinitionArea::TalvoDefinitionDiscard(std::string kind, int64_t id, std::string expectedRevision) {
  auto bearer = bearerFor(kind);
  if (!bearer) return bearer.error();
  Json body{{"expectedRevision", expectedRevision}};
  // A DELETE with a JSON body on the "/draft" sub-path, sent directly with the operation time-out.
  // The raw bytes are then shaped with the same detail table that Get and Save use, so all three
  // give the page the same record.
  auto bytes = service::exchangeJSON("DELETE", studioURL(definitionPath(kind, id) + "/draft"), &body, *bearer,
                                     service::kOperationTimeout, kMiB);
  if (!bytes) return bytes.error();
  return shapeAnswer(std::move(*bytes), records::kDefinitionDetail);
}

Result<Json> DefinitionArea::TalvoDefinitionStaging(std::string kind) {
  auto bearer = bearerFor(kind);
  if (!bearer) return bearer.error();
  return getRecord(studioURL(kBase + kind + "/staging"), *bearer, kReadTimeout, kMiB, records::kDefinitionStaging);
}

Result<Json> DefinitionArea::TalvoDefinitionPreview(std::string kind, std::vector<int64_t> ids) {
  auto bearer = bearerFor(kind);
  if (!bearer) return bearer.error();
  // Both an empty selection and 101 or more ids are refused before any request is made.
  if (ids.empty() || ids.size() > kMaxPreviewIds) return Error("select between 1 and 100 definition ids");
  // Here the kind travels in the body rather than in the path.
  return postRecord(studioURL(kBase + "preview"), Json{{"kind", kind}, {"ids", ids}}, *bearer, kPreviewTimeout, kMiB,
                    records::kDefinitionPreview);
}

Result<Json> DefinitionArea::TalvoDefinitionPublish(std::string planToken) {
  // Publish has no kind, so it takes token() directly and skips the kind check.
  auto bearer = token();
  if (!bearer) return bearer.error();
  // Locally the plan token is checked only for being non-empty.
  if (planToken.empty()) return Error("a reviewed authoritative definition plan is required");
  // confirm is always sent as true.
  return postRecord(studioURL(kBase + "publish"), Json{{"planToken", planToken}, {"confirm", true}}, *bearer,
                    kDefinitionPublishTimeout, kMiB, records::kDefinitionPublication);
}

shell::MethodTable DefinitionArea::boundMethods() {
  // Each page-visible name maps to the member function of the same name on this instance.
  shell::MethodBinder<DefinitionArea> bind(*this);
  return {
      bind("TalvoDefinitionDiscard", &DefinitionArea::TalvoDefinitionDiscard),
      bind("TalvoDefinitionGet", &DefinitionArea::TalvoDefinitionGet),
      bind("TalvoDefinitionList", &DefinitionArea::TalvoDefinitionList),
      bind("TalvoDefinitionPreview", &DefinitionArea::TalvoDefinitionPreview),
      bind("TalvoDefinitionPublish", &DefinitionArea::TalvoDefinitionPublish),
      bind("TalvoDefinitionSave", &DefinitionArea::TalvoDefinitionSave),
      bind("TalvoDefinitionStaging", &DefinitionArea::TalvoDefinitionStaging),
  };
}

}  // namespace talvo::studio
