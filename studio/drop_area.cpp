/*
 * Implements the NPC drop calls against the services' npc-drops paths. Each call takes the session
 * token as bearer and sends one request through exchangeObject, with no record table. Paging,
 * owner type and history limit are pulled into fixed ranges rather than refused. Previews post the
 * revision the page last saw, and publishing posts a plan token together with the page's
 * confirmation.
 */
#include "studio/drop_area.h"

#include "studio/object_requests.h"
#include "studio/studio_urls.h"

namespace talvo::studio {
namespace {

constexpr Seconds kDropPublishTimeout{45};

std::string dropsURL(const std::string& rest) { return studioURL("/admin/npc-drops" + rest); }

std::string ownerTypeOf(const std::string& ownerType) {
  // Any other value, the empty one included, falls back to "npc"; for example, "player" is sent as
  // type=npc.
  return ownerType == "npc" || ownerType == "system" || ownerType == "all" ? ownerType : "npc";
}

// Limits outside 1..200 become 50: 0 gives 50, 200 stays 200 and 201 gives 50.
int64_t historyLimit(int64_t limit) { return limit >= 1 && limit <= 200 ? limit : 50; }

}  // namespace

DropPageWindow dropPageRule(int64_t page, int64_t per) {
  // A page of 0 or below becomes 1, and a per outside 1..250 becomes 100; for example, (-3, 500)
  // gives page 1 with 100 per page.
  return {page <= 0 ? 1 : page, per >= 1 && per <= 250 ? per : 100};
}

Result<std::string> DropArea::token() const {
  std::string token = session_.token();
  // An empty token means no session, so the call is refused and nothing is sent.
  if (token.empty()) return Error("not signed in");
  return token;
}

Result<Json> DropArea::NpcDropList(std::string search, int64_t page, int64_t per, std::string ownerType) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  DropPageWindow window = dropPageRule(page, per);
  QueryFields query{
      {"page", std::to_string(window.page)}, {"per", std::to_string(window.per)}, {"type", ownerTypeOf(ownerType)}};
  // Unlike the definition list, an empty search is left out of the query.
  if (!search.empty()) query.emplace_back("search", search);
  return exchangeObject("GET", dropsURL("?" + formQuery(query)), nullptr, *bearer, kReadTimeout, kMiB);
}

// The owner is a number, so it travels as plain decimal text and can never
// reach another path of the services.
Result<Json> DropArea::NpcDropGet(int64_t ownerId, std::string revision) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  std::string url = dropsURL("/" + std::to_string(ownerId));
  // The revision is optional: an empty one adds no query at all.
  if (!revision.empty()) url += "?" + formQuery({{"revision", revision}});
  return exchangeObject("GET", url, nullptr, *bearer, kReadTimeout, kMiB);
}

Result<Json> DropArea::NpcDropHistory(int64_t ownerId, bool wholeCatalogue, int64_t limit) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  QueryFields query{{"limit", std::to_string(historyLimit(limit))}};
  // With wholeCatalogue set, the owner id is left out of the query.
  if (!wholeCatalogue) query.emplace_back("owner_id", std::to_string(ownerId));
  return exchangeObject("GET", dropsURL("/history?" + formQuery(query)), nullptr, *bearer, kReadTimeout, kMiB);
}

Result<Json> DropArea::NpcDropPreview(std::string operation, Json table, std::string expectedRevision) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // The operation and the table are passed on without any local check.
  Json body{{"operation", operation}, {"expected_revision", expectedRevision}, {"table", std::move(table)}};
  return exchangeObject("POST", dropsURL("/preview"), &body, *bearer, kPreviewTimeout, kMiB);
}

Result<Json> DropArea::NpcDropRollbackPreview(std::string expectedRevision, std::string sourceRevision, int64_t ownerId,
                                              bool wholeCatalogue) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  Json body{{"expected_revision", expectedRevision}, {"source_revision", sourceRevision}};
  // owner_id joins the body only for a single-owner rollback, as it does in NpcDropHistory.
  if (!wholeCatalogue) body["owner_id"] = ownerId;
  return exchangeObject("POST", dropsURL("/rollback/preview"), &body, *bearer, kPreviewTimeout, kMiB);
}

Result<Json> DropArea::NpcDropPublish(std::string planToken, bool confirm) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // confirm is sent as the page gave it, whereas the definition publication always sends true.
  Json body{{"plan_token", planToken}, {"confirm", confirm}};
  return exchangeObject("POST", dropsURL("/publish"), &body, *bearer, kDropPublishTimeout, kMiB);
}

shell::MethodTable DropArea::boundMethods() {
  // Each page-visible name maps to the member function of the same name on this instance.
  shell::MethodBinder<DropArea> bind(*this);
  return {
      bind("NpcDropGet", &DropArea::NpcDropGet),
      bind("NpcDropHistory", &DropArea::NpcDropHistory),
      bind("NpcDropList", &DropArea::NpcDropList),
      bind("NpcDropPreview", &DropArea::NpcDropPreview),
      bind("NpcDropPublish", &DropArea::NpcDropPublish),
      bind("NpcDropRollbackPreview", &DropArea::NpcDropRollbackPreview),
  };
}

}  // namespace talvo::studio
