/*
 * Serves the live shop editor. Each method reads the token, builds a path under /admin/stores and
 * makes one request. The answer is shaped by a field table from stores_records.h, and a save
 * shapes the page's payload before sending it.
 */
#include "studio/stores_area.h"

#include "studio/stores_records.h"
#include "studio/studio_requests.h"

namespace talvo::studio {
namespace {

constexpr int64_t kDefaultPer = 50;
constexpr int64_t kMaxPer = 200;

}  // namespace

PageWindow storesPageRule(int64_t page, int64_t per) {
  // Out-of-range values fall back instead of clamping: page -3 gives 1, per 0 or 500 gives 50, and
  // per 200 stays.
  return {page <= 0 ? 1 : page, per < 1 || per > kMaxPer ? kDefaultPer : per};
}

Result<std::string> StoresArea::token() const {
  std::string token = session_.token();
  if (token.empty()) return Error("not signed in");
  return token;
}

Result<Json> StoresArea::StoresList(std::string search, int64_t page, int64_t per) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  PageWindow window = storesPageRule(page, per);
  QueryFields query{{"page", std::to_string(window.page)}, {"per", std::to_string(window.per)}};
  // An empty search is left out of the query altogether.
  if (!search.empty()) query.emplace_back("search", search);
  return getRecord(studioURL("/admin/stores?" + formQuery(query)), *bearer, kReadTimeout, kMiB, records::kStoreList);
}

Result<Json> StoresArea::StoresGet(int64_t id) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // The id goes into the path as its decimal text, with no range check.
  return getRecord(studioURL("/admin/stores/" + std::to_string(id)), *bearer, kReadTimeout, kMiB,
                   records::kStoreDetail);
}

Result<Json> StoresArea::StoresSave(int64_t id, Json payload) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // A payload that shapeRecord refuses is never sent, and the shaping message follows the prefix.
  auto body = shapeRecord(payload, records::kStoreSavePayload);
  if (!body) return Error("invalid store payload: " + body.message());
  // The answer is shaped by kStoreSaveResult, including the fresh shop detail when it is present.
  return putRecord(studioURL("/admin/stores/" + std::to_string(id)), *body, *bearer, records::kStoreSaveResult);
}

Result<Json> StoresArea::StoresEnums() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return getRecord(studioURL("/admin/stores/enums"), *bearer, kReadTimeout, kMiB, records::kStoreEnums);
}

Result<Json> StoresArea::StoresItemDefinition(int64_t itemId) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  if (itemId < 0) return Error("invalid item id " + std::to_string(itemId));
  return getRecord(studioURL("/admin/stores/item-definition/" + std::to_string(itemId)), *bearer, kReadTimeout, kMiB,
                   records::kStoreItemDefinition);
}

shell::MethodTable StoresArea::boundMethods() {
  shell::MethodBinder<StoresArea> bind(*this);
  // Each string is the name the page calls, bound to the member of the same name.
  return {
      bind("StoresEnums", &StoresArea::StoresEnums),
      bind("StoresGet", &StoresArea::StoresGet),
      bind("StoresItemDefinition", &StoresArea::StoresItemDefinition),
      bind("StoresList", &StoresArea::StoresList),
      bind("StoresSave", &StoresArea::StoresSave),
  };
}

}  // namespace talvo::studio
