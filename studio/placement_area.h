// The placement area: where the live game's NPCs spawn. Lists, the map's
// points, one placement with its draft, staged drafts with their
// verify-then-publish plans, and the terrain tiles drawn under the map.
// Its bound methods reach the page through boundMethods(), which App merges
// into its own table; App owns one PlacementArea for its whole life.
//
// Every method runs on the calling (worker) thread and sends at most one
// request; the services' answer object reaches the page as they sent it.
// The reads (underlay, tile, list, map, get) fail with "not signed in"
// without a session token; the draft operations send their request as they
// are and leave the refusal to the services. No state is kept between
// calls, so any thread may call any method at any time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"

namespace talvo::studio {

class PlacementArea {
 public:
  // `session` must outlive the area.
  explicit PlacementArea(identity::SessionState& session) : session_(session) {}
  PlacementArea(const PlacementArea&) = delete;
  PlacementArea& operator=(const PlacementArea&) = delete;

  // The terrain catalogue: its revision and the regions that have terrain.
  Result<Json> NpcPlacementUnderlay();
  // A "data:image/png;base64," URL of one region's terrain; refuses bad
  // arguments ("invalid map region, plane or revision") without a request
  // and anything but a PNG answer ("map underlay did not return a PNG").
  Result<std::string> NpcPlacementUnderlayTile(int64_t region, int64_t plane, std::string revision);
  Result<Json> NpcPlacementList(std::string search, int64_t page, int64_t per, int64_t plane, std::string movement,
                                std::string source, std::string draft);
  Result<Json> NpcPlacementMap(int64_t plane);
  // An empty key is "placement key is required"; "." and ".." are refused
  // ("invalid placement key") since a server resolves them even escaped.
  Result<Json> NpcPlacementGet(std::string key);

  Result<Json> NpcPlacementValidate(Json placement, std::string sourceKey);
  // `placement` null sends none (a deletion).
  Result<Json> NpcPlacementStage(std::string operation, std::string sourceKey, Json placement,
                                 std::string expectedRevision, std::string draftId, int64_t expectedDraftRevision);
  Result<Json> NpcPlacementStaging();
  // An empty, "." or ".." draft id is refused ("invalid draft id"): it would
  // name the queue itself or another path.
  Result<Json> NpcPlacementDiscard(std::string draftId, int64_t expectedDraftRevision);
  Result<Json> NpcPlacementPreview(std::vector<std::string> draftIds);
  Result<Json> NpcPlacementPublish(std::string planToken, bool confirm);

  shell::MethodTable boundMethods();

 private:
  Result<std::string> token() const;

  identity::SessionState& session_;
};

// The placements collection's URL followed by `rest` (already escaped).
std::string placementsURL(const std::string& rest);

}  // namespace talvo::studio
