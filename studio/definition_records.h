// The records of the authoritative definitions (gameplay values of items and
// NPCs that the game server's configuration files own), as tables of fields
// for shapeRecord (record_shape.h). Revisions are opaque texts the page sends
// back unchanged.
#pragma once

#include "studio/record_shape.h"

namespace talvo::studio::records {

// One row of a list page; draftRevision is the only field here marked Absent::Omit.
inline constexpr Field kDefinitionListEntry[] = {
    {"id", Kind::Int},
    {"name", Kind::String},
    {"status", Kind::String},
    {"draftRevision", Kind::String, Absent::Omit},
};
// Shapes the answer of TalvoDefinitionList; its items are shaped row by row with
// kDefinitionListEntry.
inline constexpr Field kDefinitionList[] = {
    {"schema", Kind::String},
    {"scope", Kind::String},
    {"kind", Kind::String},
    {"total", Kind::Int},
    {"page", Kind::Int},
    {"per", Kind::Int},
    {"items", Kind::RecordList, Absent::Zero, kDefinitionListEntry},
    {"sourceRevision", Kind::String},
};

// One file behind a definition, with its SHA-256 and its size in bytes. It is used as a list in
// detail records and as a map in previews.
inline constexpr Field kDefinitionSourceFile[] = {
    {"path", Kind::String}, {"sha256", Kind::String}, {"bytes", Kind::Int}};

// A stored draft, nested in the detail record under "draft", which is marked Absent::Null.
inline constexpr Field kDefinitionDraft[] = {
    {"kind", Kind::String},
    {"id", Kind::Int},
    {"revision", Kind::String},
    {"baseRecordRevision", Kind::String},
    {"changedFields", Kind::StringList},
    {"actorId", Kind::Int},
    {"actorName", Kind::String},
    {"savedAt", Kind::String},
};

// Shapes the answers of TalvoDefinitionGet, Save and Discard alike. definition and liveDefinition
// are kept as free objects.
inline constexpr Field kDefinitionDetail[] = {
    {"schema", Kind::String},
    {"scope", Kind::String},
    {"kind", Kind::String},
    {"id", Kind::Int},
    {"status", Kind::String},
    {"revision", Kind::String},
    {"liveRecordRevision", Kind::String},
    {"sourceRevision", Kind::String},
    {"definition", Kind::Object},
    {"liveDefinition", Kind::Object},
    {"changedFields", Kind::StringList},
    {"draft", Kind::Record, Absent::Null, kDefinitionDraft},
    {"sourceFiles", Kind::RecordList, Absent::Zero, kDefinitionSourceFile},
    {"publicationEffect", Kind::String},
};

// One staging entry: the draft fields plus name, status and a liveRecordRevision marked
// Absent::Omit.
inline constexpr Field kDefinitionStagingItem[] = {
    {"kind", Kind::String},
    {"id", Kind::Int},
    {"name", Kind::String},
    {"revision", Kind::String},
    {"baseRecordRevision", Kind::String},
    {"changedFields", Kind::StringList},
    {"actorId", Kind::Int},
    {"actorName", Kind::String},
    {"savedAt", Kind::String},
    {"status", Kind::String},
    {"liveRecordRevision", Kind::String, Absent::Omit},
};
// Shapes the answer of TalvoDefinitionStaging: a count and the items, each shaped with
// kDefinitionStagingItem.
inline constexpr Field kDefinitionStaging[] = {
    {"schema", Kind::String},
    {"scope", Kind::String},
    {"kind", Kind::String},
    {"count", Kind::Int},
    {"items", Kind::RecordList, Absent::Zero, kDefinitionStagingItem},
    {"sourceRevision", Kind::String},
};

// One changed definition in a preview, with its values before and after kept as free objects.
inline constexpr Field kDefinitionChange[] = {
    {"id", Kind::Int},        {"name", Kind::String},  {"changedFields", Kind::StringList},
    {"before", Kind::Object}, {"after", Kind::Object},
};
// "count" is null when the online player count could not be read.
inline constexpr Field kOnlineGate[] = {
    {"available", Kind::Bool}, {"count", Kind::Int, Absent::Null}, {"error", Kind::String, Absent::Omit}};
// One gate of a preview: its name, whether it passed and a detail text.
inline constexpr Field kDefinitionGate[] = {{"name", Kind::String}, {"passed", Kind::Bool}, {"detail", Kind::String}};

// Shapes the answer of TalvoDefinitionPreview. planToken and expiresAt are marked Absent::Omit,
// and planToken is the value TalvoDefinitionPublish takes back.
inline constexpr Field kDefinitionPreview[] = {
    {"schema", Kind::String},
    {"scope", Kind::String},
    {"kind", Kind::String},
    {"ids", Kind::IntList},
    {"safeToPublish", Kind::Bool},
    {"planToken", Kind::String, Absent::Omit},
    {"expiresAt", Kind::String, Absent::Omit},
    {"sourceRevision", Kind::String},
    {"sourceFiles", Kind::RecordMap, Absent::Zero, kDefinitionSourceFile},
    {"candidateFiles", Kind::RecordMap, Absent::Zero, kDefinitionSourceFile},
    {"changes", Kind::RecordList, Absent::Zero, kDefinitionChange},
    {"onlinePlayers", Kind::Record, Absent::Null, kOnlineGate},
    {"gates", Kind::RecordList, Absent::Zero, kDefinitionGate},
    {"publicationEffect", Kind::String},
};

// Shapes the answer of TalvoDefinitionPublish. receipt stays a free object and auditReceiptId is
// marked Absent::Null.
inline constexpr Field kDefinitionPublication[] = {
    {"schema", Kind::String},
    {"published", Kind::Bool},
    {"scope", Kind::String},
    {"kind", Kind::String},
    {"ids", Kind::IntList},
    {"sourceRevision", Kind::String},
    {"auditReceiptId", Kind::Int, Absent::Null},
    {"receipt", Kind::Object},
};

}  // namespace talvo::studio::records
