// The placement area's reads and its table; the draft operations are in
// placement_drafts.cpp.
#include "studio/placement_area.h"

#include "service/request_operations.h"
#include "studio/drop_area.h"
#include "studio/object_requests.h"
#include "studio/placement_rules.h"
#include "studio/studio_urls.h"

namespace talvo::studio {

// For "/map" this is studioURL("/admin/npc-placements/map"); a rest starting with "?" queries the
// collection itself.
std::string placementsURL(const std::string& rest) { return studioURL("/admin/npc-placements" + rest); }

// Used only by the reads; the draft operations read session_.token() directly and send it even
// when it is empty.
Result<std::string> PlacementArea::token() const {
  std::string token = session_.token();
  if (token.empty()) return Error("not signed in");
  return token;
}

Result<Json> PlacementArea::NpcPlacementUnderlay() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return exchangeObject("GET", placementsURL("/underlay"), nullptr, *bearer, kReadTimeout, kMiB);
}

Result<std::string> PlacementArea::NpcPlacementUnderlayTile(int64_t region, int64_t plane, std::string revision) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // Arguments are checked after sign-in and before any request, so a bad tile costs no round trip.
  if (!isTileRequest(region, plane, revision)) return Error("invalid map region, plane or revision");
  // The revision is 64 hex digits by now, so it needs no escaping.
  std::string url =
      placementsURL("/underlay/" + std::to_string(plane) + "/" + std::to_string(region) + ".png?revision=" + revision);
  // The path puts plane before region: region 12850 on plane 0 is "/underlay/0/12850.png".
  auto bytes = service::getRaw(url, *bearer);
  if (!bytes) return bytes.error();
  // The body must start with the PNG signature and be longer than it; anything else is refused.
  if (!isPngBody(*bytes)) return Error("map underlay did not return a PNG");
  // The whole body is base64-encoded into one data URL.
  return "data:image/png;base64," + base64(*bytes);
}

Result<Json> PlacementArea::NpcPlacementList(std::string search, int64_t page, int64_t per, int64_t plane,
                                             std::string movement, std::string source, std::string draft) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // Uses the drop list's rule, so page 0 becomes 1 and per 500 becomes 100.
  DropPageWindow window = dropPageRule(page, per);
  QueryFields query{{"page", std::to_string(window.page)}, {"per", std::to_string(window.per)}};
  // Each filter is added only when set, so page -1, per 50, plane -1, movement "all" and empty
  // search, source and draft send only page 1 and per 50.
  if (!search.empty()) query.emplace_back("search", search);
  // Planes 0 to 15 filter; any other value adds no plane to the query.
  if (isPlaneFilter(plane)) query.emplace_back("plane", std::to_string(plane));
  if (isListedFilter(movement)) query.emplace_back("movement", movement);
  if (isListedFilter(source)) query.emplace_back("source", source);
  if (isListedFilter(draft)) query.emplace_back("draft", draft);
  return exchangeObject("GET", placementsURL("?" + formQuery(query)), nullptr, *bearer, kReadTimeout, kMiB);
}

Result<Json> PlacementArea::NpcPlacementMap(int64_t plane) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  std::string url = placementsURL("/map");
  // A plane outside 0 to 15 sends the map request with no query at all.
  if (isPlaneFilter(plane)) url += "?" + formQuery({{"plane", std::to_string(plane)}});
  return exchangeObject("GET", url, nullptr, *bearer, kReadTimeout, kMiB);
}

Result<Json> PlacementArea::NpcPlacementGet(std::string key) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // The empty check comes first, so an empty key gets its own message.
  if (key.empty()) return Error("placement key is required");
  if (isDotSegment(key)) return Error("invalid placement key");
  return exchangeObject("GET", placementsURL("/" + pathSegment(key)), nullptr, *bearer, kReadTimeout, kMiB);
}

shell::MethodTable PlacementArea::boundMethods() {
  shell::MethodBinder<PlacementArea> bind(*this);
  // All eleven methods, including the draft operations of placement_drafts.cpp.
  return {
      bind("NpcPlacementDiscard", &PlacementArea::NpcPlacementDiscard),
      bind("NpcPlacementGet", &PlacementArea::NpcPlacementGet),
      bind("NpcPlacementList", &PlacementArea::NpcPlacementList),
      bind("NpcPlacementMap", &PlacementArea::NpcPlacementMap),
      bind("NpcPlacementPreview", &PlacementArea::NpcPlacementPreview),
      bind("NpcPlacementPublish", &PlacementArea::NpcPlacementPublish),
      bind("NpcPlacementStage", &PlacementArea::NpcPlacementStage),
      bind("NpcPlacementStaging", &PlacementArea::NpcPlacementStaging),
      bind("NpcPlacementUnderlay", &PlacementArea::NpcPlacementUnderlay),
      bind("NpcPlacementUnderlayTile", &PlacementArea::NpcPlacementUnderlayTile),
      bind("NpcPlacementValidate", &PlacementArea::NpcPlacementValidate),
  };
}

}  // namespace talvo::studio
