// The records the studio's catalogue methods hand to the page, each as a
// table of fields for shapeRecord (record_shape.h). Keys follow the
// services' own names; lists the services leave out reach the page as null.
#pragma once

#include "studio/record_shape.h"

namespace talvo::studio::records {

// "id", "name": one entry of the item, loc, sequence, texture and model lists.
inline constexpr Field kListEntry[] = {{"id", Kind::Int}, {"name", Kind::String}};

// "total", "page", "per", "items".
inline constexpr Field kItemList[] = {{"total", Kind::Int},
                                      {"page", Kind::Int},
                                      {"per", Kind::Int},
                                      {"items", Kind::RecordList, Absent::Zero, kListEntry}};

// Interface list rows: parent and type arrive as integers, although CacheListInterfaces takes its
// parent and type filters as strings.
inline constexpr Field kInterfaceEntry[] = {
    {"id", Kind::Int},    {"parent", Kind::Int}, {"type", Kind::Int},          {"label", Kind::String},
    {"width", Kind::Int}, {"height", Kind::Int}, {"has_children", Kind::Bool},
};
// Same paging fields as kItemList; only the rows use the interface shape.
inline constexpr Field kInterfaceList[] = {
    {"total", Kind::Int},
    {"page", Kind::Int},
    {"per", Kind::Int},
    {"items", Kind::RecordList, Absent::Zero, kInterfaceEntry},
};

// An item, loc or sequence read with its "fields" passed through leniently,
// and a reference object, whose reply is decoded directly (a "fields" that
// is not an object fails the call).
inline constexpr Field kItemDetail[] = {{"id", Kind::Int}, {"toml", Kind::String}, {"fields", Kind::PassObject}};
inline constexpr Field kItemDetailStrict[] = {{"id", Kind::Int}, {"toml", Kind::String}, {"fields", Kind::Object}};

// The interface's "def" is passed through leniently, like an item's "fields"; its text form comes
// as "json".
inline constexpr Field kInterfaceDetail[] = {{"id", Kind::Int}, {"json", Kind::String}, {"def", Kind::PassObject}};

// Used by item, loc and sequence saves, with "fields" passed through leniently.
inline constexpr Field kSaveResult[] = {
    {"id", Kind::Int}, {"size", Kind::Int}, {"sha256", Kind::String}, {"fields", Kind::PassObject}};
// Used by interface saves: a "fields" that is not an object fails the call.
inline constexpr Field kSaveResultStrict[] = {
    {"id", Kind::Int}, {"size", Kind::Int}, {"sha256", Kind::String}, {"fields", Kind::Object}};

// "trailer" is the model's trailer record or null, passed on as sent.
inline constexpr Field kModelDetail[] = {{"id", Kind::Int}, {"size", Kind::Int}, {"trailer", Kind::Any, Absent::Null}};

// One change-log entry: "files" is a string list kept beside its own "file_count" and
// "files_truncated", and "revertable" is a flag on each entry.
inline constexpr Field kVcsEntry[] = {
    {"sha", Kind::String},          {"short_sha", Kind::String}, {"author_name", Kind::String},
    {"author_email", Kind::String}, {"when", Kind::String},      {"subject", Kind::String},
    {"files", Kind::StringList},    {"file_count", Kind::Int},   {"files_truncated", Kind::Bool},
    {"revertable", Kind::Bool},
};
// The shape CacheGetVcsLog returns; "entries" uses Absent::Zero like the list shapes, and
// "next_cursor" is a string.
inline constexpr Field kVcsLog[] = {
    {"head", Kind::String},
    {"entries", Kind::RecordList, Absent::Zero, kVcsEntry},
    {"has_more", Kind::Bool},
    {"next_cursor", Kind::String},
};
// The CacheRevertFile answer: "ok", the "head" and an "error" marked Absent::Omit.
inline constexpr Field kVcsRevertResult[] = {
    {"ok", Kind::Bool}, {"head", Kind::String}, {"error", Kind::String, Absent::Omit}};

// Shared by CacheDeployPreview, CacheDeployPublish and CacheDeployPublishPlan through deploy();
// "gates" is a map of booleans, "changed_ids" a list of integers, and "plan_token" a string.
inline constexpr Field kDeployResult[] = {
    {"ok", Kind::Bool},
    {"destructive", Kind::Bool},
    {"published", Kind::Bool},
    {"refused", Kind::Bool},
    {"safe_to_publish", Kind::Bool},
    {"pending_edits", Kind::Int, Absent::Null},
    {"changed_ids", Kind::IntList},
    {"gates", Kind::BoolMap},
    {"live_archive_sha256", Kind::String},
    {"planned_archive_sha256", Kind::String},
    {"live_archive_size", Kind::Int},
    {"planned_archive_size", Kind::Int},
    {"live_manifest_sha256", Kind::String},
    {"planned_manifest_sha256", Kind::String},
    {"manifest", Kind::Object, Absent::Null},
    {"plan_token", Kind::String},
    {"runtime", Kind::Object, Absent::Null},
    {"publish_blocker", Kind::String, Absent::Omit},
    {"exit_code", Kind::Int},
    {"elapsed_ms", Kind::Int},
    {"diagnostic", Kind::String, Absent::Omit},
    {"error", Kind::String, Absent::Omit},
};

// Read by CacheListReferenceObjects, as text, and by CacheRefreshReferenceObjects: kListEntry rows
// plus "fetched_at" and "config_sha256".
inline constexpr Field kReferenceList[] = {
    {"total", Kind::Int},         {"page", Kind::Int},
    {"per", Kind::Int},           {"items", Kind::RecordList, Absent::Zero, kListEntry},
    {"fetched_at", Kind::String}, {"config_sha256", Kind::String},
};

// One mesh: CacheGetReferenceModel's whole answer and both meshes of an import preview. Keys are
// camelCase as the services send them; positions and bounds are number lists, while indices,
// colours, skins, priorities and texture ids are integer lists.
inline constexpr Field kReferenceMesh[] = {
    {"id", Kind::Int},
    {"vertexCount", Kind::Int},
    {"triangleCount", Kind::Int},
    {"positions", Kind::NumberList},
    {"triangleIndices", Kind::IntList},
    {"faceColorsHsl", Kind::IntList},
    {"vertexSkin", Kind::IntList},
    {"triangleSkin", Kind::IntList},
    {"trianglePriority", Kind::IntList},
    {"bounds", Kind::NumberList},
    {"textureIds", Kind::IntList},
};

// An import preview; "mesh" and "existing_mesh" are kReferenceMesh records marked Absent::Null.
inline constexpr Field kModelImportPreview[] = {
    {"safe_to_publish", Kind::Bool},
    {"plan_token", Kind::String},
    {"source_object_id", Kind::Int},
    {"source_model_id", Kind::Int},
    {"target_model_id", Kind::Int},
    {"mode", Kind::String},
    {"source_name", Kind::String},
    {"sha256", Kind::String},
    {"identical", Kind::Bool},
    {"mesh", Kind::Record, Absent::Null, kReferenceMesh},
    {"existing_mesh", Kind::Record, Absent::Null, kReferenceMesh},
};

// What CachePublishModelImport returns.
inline constexpr Field kModelImportResult[] = {
    {"published", Kind::Bool}, {"target_model_id", Kind::Int}, {"source_model_id", Kind::Int},
    {"sha256", Kind::String},  {"files_changed", Kind::Int},
};

// One avatar part; the two retexture lists carry Absent::Omit, unlike the recolor lists.
inline constexpr Field kAvatarPart[] = {
    {"modelId", Kind::Int},
    {"slot", Kind::Int},
    {"source", Kind::String},
    {"sourceId", Kind::Int},
    {"recolorOriginal", Kind::IntList},
    {"recolorTarget", Kind::IntList},
    {"retextureOriginal", Kind::IntList, Absent::Omit},
    {"retextureTarget", Kind::IntList, Absent::Omit},
    {"translateX", Kind::Int},
    {"translateY", Kind::Int},
    {"translateZ", Kind::Int},
};
// One model set, used for both the "full" and the "head" avatar.
inline constexpr Field kAvatarModels[] = {
    {"modelIds", Kind::IntList},
    {"parts", Kind::RecordList, Absent::Omit, kAvatarPart},
    {"recolorOriginal", Kind::IntList},
    {"recolorTarget", Kind::IntList},
    {"retextureOriginal", Kind::IntList, Absent::Omit},
    {"retextureTarget", Kind::IntList, Absent::Omit},
    {"appearanceRecolorOriginal", Kind::IntList, Absent::Omit},
    {"appearanceRecolorTarget", Kind::IntList, Absent::Omit},
};
// The GetPlayerAvatar answer; "full" and "head" are kAvatarModels records marked
// Absent::OmitAbsent.
inline constexpr Field kPlayerAvatar[] = {
    {"username", Kind::String},
    {"gender", Kind::String},
    {"full", Kind::Record, Absent::OmitAbsent, kAvatarModels},
    {"head", Kind::Record, Absent::OmitAbsent, kAvatarModels},
};

// "total" only: how the overview reads a collection's count.
inline constexpr Field kListCount[] = {{"total", Kind::Int}};

}  // namespace talvo::studio::records
