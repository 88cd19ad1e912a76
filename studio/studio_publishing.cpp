// Change history and revert, the deploy protocol, and the reference cache
// with the model import from it.
#include "studio/studio_area.h"
#include "studio/studio_records.h"
#include "studio/studio_requests.h"
#include "studio/studio_urls.h"

namespace talvo::studio {
namespace {

// Deploy calls may take up to 180 seconds and reference calls 120. The 16 MiB cap covers reference
// lists, objects, meshes and import previews, while refresh and import publish keep 1 MiB.
constexpr Seconds kDeployTimeout{180};
constexpr Seconds kReferenceTimeout{120};
constexpr int64_t kReferenceLimit = 16 * kMiB;

// An empty type is sent as "npc"; ids go as a JSON array in the caller's order, duplicates
// included.
Json deployBody(const std::string& type, const std::vector<int64_t>& ids) {
  return Json{{"type", type.empty() ? "npc" : type}, {"ids", ids}};
}

// Preview and publish differ only in the step appended to "/admin/cache/deploy/"; both share the
// deploy timeout, the 1 MiB cap and kDeployResult.
Result<Json> deploy(const std::string& bearer, const char* step, const Json& body) {
  return postRecord(studioURL(std::string("/admin/cache/deploy/") + step), body, bearer, kDeployTimeout, kMiB,
                    records::kDeployResult);
}

}  // namespace

Result<Json> StudioArea::CacheGetVcsLog(std::string path, int64_t limit, std::string cursor) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // The limit is always sent, as vcsLimit returns it; path and cursor are added only when
  // non-empty.
  QueryFields query{{"limit", std::to_string(vcsLimit(limit))}};
  if (!path.empty()) query.emplace_back("path", path);
  if (!cursor.empty()) query.emplace_back("cursor", cursor);
  return getRecord(studioURL("/admin/cache/vcs/log?" + formQuery(query)), *bearer, kReadTimeout, kMiB,
                   records::kVcsLog);
}

// Both values go in the body, never the path, and the services check them.
Result<Json> StudioArea::CacheRevertFile(std::string sha, std::string path) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return postRecord(studioURL("/admin/cache/vcs/revert"), Json{{"sha", sha}, {"path", path}}, *bearer, kSendTimeout,
                    kMiB, records::kVcsRevertResult);
}

// Unlike the publish calls, this one sends an empty id list as is.
Result<Json> StudioArea::CacheDeployPreview(std::string type, std::vector<int64_t> ids) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return deploy(*bearer, "preview", deployBody(type, ids));
}

Result<Json> StudioArea::CacheDeployPublish(std::string type, std::vector<int64_t> ids) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  if (ids.empty()) return Error("no ids to publish");
  Json body = deployBody(type, ids);
  // The confirm flag is what sets this body apart from a preview's; the empty-id check runs before
  // the body is built.
  body["confirm"] = true;
  return deploy(*bearer, "publish", body);
}

Result<Json> StudioArea::CacheDeployPublishPlan(std::string type, std::vector<int64_t> ids, std::string planToken) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // Both a non-empty id list and a plan token are required, and a missing one gives the same
  // message either way.
  if (ids.empty() || planToken.empty()) return Error("verified publish plan is required");
  Json body = deployBody(type, ids);
  body["confirm"] = true;
  body["plan_token"] = planToken;
  return deploy(*bearer, "publish", body);
}

// The reply stays text under the 16 MiB cap; pagedSearch gets an empty search, so the caller's
// search is added only once, after the paging fields.
Result<EncodedJson> StudioArea::CacheListReferenceObjects(std::string search, int64_t page, int64_t per) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  QueryFields query = pagedSearch("", page, per);
  query.emplace_back("search", search);  // always, also when empty
  return getRecordText(studioURL("/admin/cache/reference/objects?" + formQuery(query)), *bearer, kReferenceTimeout,
                       kReferenceLimit, records::kReferenceList);
}

Result<Json> StudioArea::CacheGetReferenceObject(int64_t id) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // isReferenceId decides which ids are sent; any other id fails with "invalid object id", and the
  // reply uses the strict detail shape.
  if (!isReferenceId(id)) return Error("invalid object id");
  return getRecord(studioURL("/admin/cache/reference/objects/" + std::to_string(id)), *bearer, kReferenceTimeout,
                   kReferenceLimit, records::kItemDetailStrict);
}

Result<Json> StudioArea::CacheRefreshReferenceObjects() {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // Sends an empty JSON object and reads the answer with the reference list shape, but under the 1
  // MiB cap rather than 16 MiB.
  return postRecord(studioURL("/admin/cache/reference/refresh"), Json::object(), *bearer, kReferenceTimeout, kMiB,
                    records::kReferenceList);
}

Result<EncodedJson> StudioArea::CacheGetReferenceModel(int64_t id) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  if (!isReferenceId(id)) return Error("invalid model id");
  return getRecordText(studioURL("/admin/cache/reference/models/" + std::to_string(id)), *bearer, kReferenceTimeout,
                       kReferenceLimit, records::kReferenceMesh);
}

Result<Json> StudioArea::CachePreviewModelImport(int64_t sourceObjectId, int64_t sourceModelId, std::string mode,
                                                 int64_t targetModelId) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // Mode must be exactly "new" or "replace"; a bad source id and a bad mode give one combined
  // message.
  if (!isReferenceId(sourceObjectId) || !isReferenceId(sourceModelId) || (mode != "new" && mode != "replace")) {
    return Error("invalid model import selection");
  }
  Json body{{"source_object_id", sourceObjectId}, {"source_model_id", sourceModelId}, {"mode", mode}};
  // The target is checked and sent only for "replace"; with "new", targetModelId is ignored, so
  // e.g. -5 passes.
  if (mode == "replace") {
    if (!isReferenceId(targetModelId)) return Error("invalid replacement model id");
    body["target_model_id"] = targetModelId;
  }
  return postRecord(studioURL("/admin/cache/model-imports/preview"), body, *bearer, kReferenceTimeout, kReferenceLimit,
                    records::kModelImportPreview);
}

Result<Json> StudioArea::CachePublishModelImport(std::string planToken) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // Only the plan token is checked; it is sent with "confirm": true and nothing else.
  if (planToken.empty()) return Error("preview the model import first");
  return postRecord(studioURL("/admin/cache/model-imports/publish"), Json{{"plan_token", planToken}, {"confirm", true}},
                    *bearer, kReferenceTimeout, kMiB, records::kModelImportResult);
}

}  // namespace talvo::studio
