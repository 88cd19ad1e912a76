// The records of NPC definition editing, as tables of fields for shapeRecord
// (record_shape.h). A definition keeps every null it carries: an unset name,
// an empty action slot, a missing morph or turn set travels as null both to
// the services and back to the page, never as a default.
#pragma once

#include "studio/record_shape.h"

namespace talvo::studio::records {

// All four fields are marked Absent::Null, like most scalars of the definition.
inline constexpr Field kNpcIdentity[] = {
    {"name", Kind::String, Absent::Null},
    {"description", Kind::String, Absent::Null},
    {"size", Kind::Int, Absent::Null},
    {"combatLevel", Kind::Int, Absent::Null},
};

// Neither model list names an Absent mode, so both take Field's default.
inline constexpr Field kNpcModels[] = {{"body", Kind::IntList}, {"chatHead", Kind::IntList}};

inline constexpr Field kNpcTurnAnimations[] = {
    {"half", Kind::Int, Absent::Null},
    {"clockwise", Kind::Int, Absent::Null},
    {"anticlockwise", Kind::Int, Absent::Null},
};

inline constexpr Field kNpcAnimations[] = {
    {"standing", Kind::Int, Absent::Null},
    {"walking", Kind::Int, Absent::Null},
    {"turns", Kind::Record, Absent::Null, kNpcTurnAnimations},
};

// One recolor pair; neither field names an Absent mode.
inline constexpr Field kNpcRecolor[] = {{"from", Kind::Int}, {"to", Kind::Int}};

inline constexpr Field kNpcAppearance[] = {
    {"recolors", Kind::RecordList, Absent::Zero, kNpcRecolor},
    {"widthScale", Kind::Int, Absent::Null},
    {"heightScale", Kind::Int, Absent::Null},
    {"renderPriority", Kind::Bool},
    {"lightModifier", Kind::Int, Absent::Null},
    {"shadowModifierRaw", Kind::Int, Absent::Null},
    {"headIcon", Kind::Int, Absent::Null},
};

inline constexpr Field kNpcBehavior[] = {
    {"drawMapDot", Kind::Bool},
    {"interactable", Kind::Bool},
    {"rotation", Kind::Int, Absent::Null},
};

inline constexpr Field kNpcMorph[] = {
    {"varbit", Kind::Int, Absent::Null},
    {"varp", Kind::Int, Absent::Null},
    {"children", Kind::OptIntList},
};

// The seven sections of a definition; npcDefinitionRecord shapes the page's definitions with it,
// and kNpcDetail and kNpcValidation use it for both definition and liveDefinition.
inline constexpr Field kNpcDefinition[] = {
    {"identity", Kind::Record, Absent::Null, kNpcIdentity},     {"models", Kind::Record, Absent::Null, kNpcModels},
    {"animations", Kind::Record, Absent::Null, kNpcAnimations}, {"actions", Kind::OptStringList},
    {"appearance", Kind::Record, Absent::Null, kNpcAppearance}, {"behavior", Kind::Record, Absent::Null, kNpcBehavior},
    {"morph", Kind::Record, Absent::Null, kNpcMorph},
};

inline constexpr Field kNpcListEntry[] = {
    {"id", Kind::Int},
    {"name", Kind::String},
    {"draft_status", Kind::String},
    {"draft_revision", Kind::String, Absent::Omit},
};
// The list answer: its paging numbers and the items shaped by kNpcListEntry.
inline constexpr Field kNpcList[] = {
    {"total", Kind::Int},
    {"page", Kind::Int},
    {"per", Kind::Int},
    {"items", Kind::RecordList, Absent::Zero, kNpcListEntry},
};

// Shared by kNpcDetail, kNpcValidation and kNpcQueueItem, so issues have the same fields in each
// answer.
inline constexpr Field kNpcIssue[] = {
    {"path", Kind::String}, {"code", Kind::String}, {"severity", Kind::String}, {"message", Kind::String}};

// A staged draft's metadata, nested under "draft" in kNpcDetail and kNpcQueueItem.
inline constexpr Field kNpcDraft[] = {
    {"schema", Kind::String},
    {"id", Kind::Int},
    {"base_live_record_sha256", Kind::String},
    {"revision", Kind::String},
    {"actor_id", Kind::Int},
    {"actor_name", Kind::String},
    {"saved_at", Kind::String},
    {"changed_fields", Kind::StringList},
};

// The answer of CacheGetNpc, the saves and the reset. effectiveDefinition and runtime are plain
// objects not shaped field by field, and fields is a PassObject; npcSaveResult reads id, toml,
// revision and fields from this record.
inline constexpr Field kNpcDetail[] = {
    {"ok", Kind::Bool},
    {"id", Kind::Int},
    {"revision", Kind::String},
    {"liveRecordSha256", Kind::String},
    {"status", Kind::String},
    {"definition", Kind::Record, Absent::Null, kNpcDefinition},
    {"liveDefinition", Kind::Record, Absent::Null, kNpcDefinition},
    {"effectiveDefinition", Kind::Object, Absent::Null},
    {"toml", Kind::String},
    {"canonicalToml", Kind::String},
    {"fields", Kind::PassObject},
    {"changedFields", Kind::StringList},
    {"issues", Kind::RecordList, Absent::Zero, kNpcIssue},
    {"draft", Kind::Record, Absent::Null, kNpcDraft},
    {"runtime", Kind::Object, Absent::Null},
    {"vcs_sha", Kind::String, Absent::Omit},
};

// The answer of both CacheValidateNpc and CacheValidateNpcToml.
inline constexpr Field kNpcValidation[] = {
    {"ok", Kind::Bool},
    {"id", Kind::Int},
    {"definition", Kind::Record, Absent::Null, kNpcDefinition},
    {"liveDefinition", Kind::Record, Absent::Null, kNpcDefinition},
    {"canonicalToml", Kind::String},
    {"canonicalSha256", Kind::String},
    {"liveRecordSha256", Kind::String},
    {"patchedRecordSha256", Kind::String},
    {"encodedSize", Kind::Int},
    {"changedFields", Kind::StringList},
    {"issues", Kind::RecordList, Absent::Zero, kNpcIssue},
};

inline constexpr Field kNpcQueueItem[] = {
    {"id", Kind::Int},
    {"name", Kind::String},
    {"revision", Kind::String},
    {"liveRecordSha256", Kind::String},
    {"status", Kind::String},
    {"changedFields", Kind::StringList},
    {"issues", Kind::RecordList, Absent::Zero, kNpcIssue},
    {"draft", Kind::Record, Absent::Null, kNpcDraft},
};

// The staged drafts read by CacheGetNpcStaging, each item shaped by kNpcQueueItem.
inline constexpr Field kNpcQueue[] = {
    {"ok", Kind::Bool},
    {"liveArchiveSha256", Kind::String},
    {"count", Kind::Int},
    {"items", Kind::RecordList, Absent::Zero, kNpcQueueItem},
    {"runtime", Kind::Object, Absent::Null},
};

}  // namespace talvo::studio::records
