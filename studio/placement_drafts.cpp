// The placement drafts: validation, staging, the queue, discarding, and the
// verify-then-publish plan. These send their request as they are, with
// whatever token the session holds; the services decide who may use them.
#include "studio/object_requests.h"
#include "studio/placement_area.h"
#include "studio/studio_urls.h"

namespace talvo::studio {
namespace {

// Used by validate, stage and discard.
constexpr Seconds kDraftTimeout{15};
// Publishing waits 110 seconds, longer than the 15 seconds of the draft calls.
constexpr Seconds kPlacementPublishTimeout{110};

}  // namespace

Result<Json> PlacementArea::NpcPlacementValidate(Json placement, std::string sourceKey) {
  // The placement is sent even when null; source_key only when it is given.
  Json body{{"placement", std::move(placement)}};
  if (!sourceKey.empty()) body["source_key"] = sourceKey;
  return exchangeObject("POST", placementsURL("/validate"), &body, session_.token(), kDraftTimeout, kMiB);
}

Result<Json> PlacementArea::NpcPlacementStage(std::string operation, std::string sourceKey, Json placement,
                                              std::string expectedRevision, std::string draftId,
                                              int64_t expectedDraftRevision) {
  Json body{{"operation", operation}, {"expected_revision", expectedRevision}};
  if (!sourceKey.empty()) body["source_key"] = sourceKey;
  if (!placement.is_null()) body["placement"] = std::move(placement);
  // draft_id and expected_draft_revision travel together: with an empty draftId the revision
  // argument is dropped, so a call with draftId "" and expectedDraftRevision 7 sends no 7.
  if (!draftId.empty()) {
    body["draft_id"] = draftId;
    body["expected_draft_revision"] = expectedDraftRevision;
  }
  return exchangeObject("POST", placementsURL("/stage"), &body, session_.token(), kDraftTimeout, kMiB);
}

Result<Json> PlacementArea::NpcPlacementStaging() {
  // Unlike the reads of placement_area.cpp, this sends with an empty token instead of failing.
  return exchangeObject("GET", placementsURL("/staging"), nullptr, session_.token(), kReadTimeout, kMiB);
}

Result<Json> PlacementArea::NpcPlacementDiscard(std::string draftId, int64_t expectedDraftRevision) {
  // Checked before sending, even without a token; the id then goes through pathSegment.
  if (draftId.empty() || isDotSegment(draftId)) return Error("invalid draft id");
  Json body{{"expected_draft_revision", expectedDraftRevision}};
  return exchangeObject("DELETE", placementsURL("/staging/" + pathSegment(draftId)), &body, session_.token(),
                        kDraftTimeout, kMiB);
}

Result<Json> PlacementArea::NpcPlacementPreview(std::vector<std::string> draftIds) {
  // The ids become a JSON array; an empty list sends [] and the services decide what it previews.
  Json body{{"draft_ids", std::move(draftIds)}};
  return exchangeObject("POST", placementsURL("/preview"), &body, session_.token(), kPreviewTimeout, kMiB);
}

Result<Json> PlacementArea::NpcPlacementPublish(std::string planToken, bool confirm) {
  // confirm is sent as given; this code does not require it to be true.
  Json body{{"plan_token", planToken}, {"confirm", confirm}};
  return exchangeObject("POST", placementsURL("/publish"), &body, session_.token(), kPlacementPublishTimeout, kMiB);
}

}  // namespace talvo::studio
