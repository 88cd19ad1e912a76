// The area's table, the overview (source and counts) and the avatar; the
// catalogue reads and writes are in studio_catalogue.cpp, history, deploy
// and the reference cache in studio_publishing.cpp.
#include "studio/studio_area.h"

#include <utility>

#include "build_settings.h"
#include "service/request_operations.h"
#include "studio/studio_records.h"
#include "studio/studio_requests.h"
#include "studio/studio_urls.h"

namespace talvo::studio {
namespace {

// The collections the overview counts, in the order they are asked.
constexpr const char* kCountedCollections[][2] = {
    {"items", "item_count"},
    {"npcs", "npc_count"},
    {"locs", "loc_count"},
    {"seqs", "seq_count"},
    {"sprite-groups", "sprite_count"},
    {"interfaces", "interface_count"},
};

}  // namespace

// The session token, or "not signed in" when there is none.
Result<std::string> StudioArea::token() const {
  std::string token = session_.token();
  if (token.empty()) return Error("not signed in");
  return token;
}

// A fixed answer built without any request; only its URL depends on the build's API origin.
Json StudioArea::CacheGetActiveSource() {
  return Json{{"id", "vorn-live"},
              {"name", "VORN/Talvo live cache"},
              {"url", std::string(build::kApiOrigin) + "/data/cache"},
              {"is_default", true}};
}

Json StudioArea::CacheGetStats() {
  // Every count key starts at 0 so the page always finds all six. When not signed in, an "error"
  // key is added and no request is made.
  Json stats{{"source", CacheGetActiveSource()}};
  for (const auto& collection : kCountedCollections) stats[collection[1]] = 0;
  auto bearer = token();
  if (!bearer) {
    stats["error"] = bearer.message();
    return stats;
  }
  // One failed count leaves the others standing.
  for (const auto& collection : kCountedCollections) {
    // per=1 keeps each answer to one entry, and only "total" is read. A failed count becomes -1:
    // if "locs" fails, loc_count is -1 and the other five keep their totals.
    auto count = getRecord(studioURL(std::string("/admin/cache/") + collection[0] + "?per=1"), *bearer, kReadTimeout,
                           kMiB, records::kListCount);
    stats[collection[1]] = count ? (*count)["total"] : Json(-1);
  }
  return stats;
}

Result<Json> StudioArea::GetPlayerAvatar(std::string username, std::string type) {
  // An empty or dot-only name would name another path of the services.
  if (username.empty() || isDotSegment(username)) return Error("invalid username");
  // An empty type asks for "both"; any other type is form-escaped as given.
  std::string url = std::string(build::kApiOrigin) + "/api/player/" + pathSegment(username) +
                    "/avatar?type=" + formEscape(type.empty() ? "both" : type);
  // The session token is passed as is, with no sign-in check, so this method never fails with "not
  // signed in".
  auto bytes = service::getRaw(url, session_.token());
  if (!bytes) return bytes.error();
  // The raw bytes are shaped by kPlayerAvatar, and a shaping failure is reported as an avatar
  // parse error.
  auto avatar = shapeAnswer(std::move(*bytes), records::kPlayerAvatar);
  if (!avatar) return Error("avatar parse error: " + avatar.message());
  return avatar;
}

shell::MethodTable StudioArea::boundMethods() {
  // Each string is the name the page calls, bound to the member of the same name; the list is kept
  // alphabetical.
  shell::MethodBinder<StudioArea> bind(*this);
  return {
      bind("CacheDeployPreview", &StudioArea::CacheDeployPreview),
      bind("CacheDeployPublish", &StudioArea::CacheDeployPublish),
      bind("CacheDeployPublishPlan", &StudioArea::CacheDeployPublishPlan),
      bind("CacheFetchAnimArchive", &StudioArea::CacheFetchAnimArchive),
      bind("CacheFetchMediaSpritePng", &StudioArea::CacheFetchMediaSpritePng),
      bind("CacheFetchModelRawBase64", &StudioArea::CacheFetchModelRawBase64),
      bind("CacheGetActiveSource", &StudioArea::CacheGetActiveSource),
      bind("CacheGetInterface", &StudioArea::CacheGetInterface),
      bind("CacheGetItem", &StudioArea::CacheGetItem),
      bind("CacheGetLoc", &StudioArea::CacheGetLoc),
      bind("CacheGetModel", &StudioArea::CacheGetModel),
      bind("CacheGetReferenceModel", &StudioArea::CacheGetReferenceModel),
      bind("CacheGetReferenceObject", &StudioArea::CacheGetReferenceObject),
      bind("CacheGetSeq", &StudioArea::CacheGetSeq),
      bind("CacheGetStats", &StudioArea::CacheGetStats),
      bind("CacheGetVcsLog", &StudioArea::CacheGetVcsLog),
      bind("CacheItemIconURL", &StudioArea::CacheItemIconURL),
      bind("CacheListInterfaces", &StudioArea::CacheListInterfaces),
      bind("CacheListItems", &StudioArea::CacheListItems),
      bind("CacheListLocs", &StudioArea::CacheListLocs),
      bind("CacheListModels", &StudioArea::CacheListModels),
      bind("CacheListReferenceObjects", &StudioArea::CacheListReferenceObjects),
      bind("CacheListSeqs", &StudioArea::CacheListSeqs),
      bind("CacheListTextures", &StudioArea::CacheListTextures),
      bind("CachePreviewModelImport", &StudioArea::CachePreviewModelImport),
      bind("CachePublishModelImport", &StudioArea::CachePublishModelImport),
      bind("CacheRefreshReferenceObjects", &StudioArea::CacheRefreshReferenceObjects),
      bind("CacheRevertFile", &StudioArea::CacheRevertFile),
      bind("CacheSaveInterface", &StudioArea::CacheSaveInterface),
      bind("CacheSaveItem", &StudioArea::CacheSaveItem),
      bind("CacheSaveLoc", &StudioArea::CacheSaveLoc),
      bind("CacheSaveSeq", &StudioArea::CacheSaveSeq),
      bind("CacheSeqUsedBy", &StudioArea::CacheSeqUsedBy),
      bind("GetPlayerAvatar", &StudioArea::GetPlayerAvatar),
  };
}

}  // namespace talvo::studio
