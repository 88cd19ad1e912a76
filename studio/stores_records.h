// The records of the live shops, as tables of fields for shapeRecord
// (record_shape.h). A shop's revision is an opaque text that the editor
// sends back as the expected revision of its save.
#pragma once

#include "studio/record_shape.h"

namespace talvo::studio::records {

// A row of the shop list: the shop's header fields plus its stock count and revision text.
inline constexpr Field kStoreListEntry[] = {
    {"id", Kind::Int},
    {"name", Kind::String},
    {"npcId", Kind::Int},
    {"currency", Kind::String},
    {"canBuyFromPlayer", Kind::Bool},
    {"canSellToPlayer", Kind::Bool},
    {"restockIntervalSeconds", Kind::Int},
    {"itemCount", Kind::Int},
    {"revision", Kind::String},
};
// The list envelope: paging numbers, the scope text and the shop rows.
inline constexpr Field kStoreList[] = {
    {"total", Kind::Int},
    {"page", Kind::Int},
    {"per", Kind::Int},
    {"scope", Kind::String},
    {"stores", Kind::RecordList, Absent::Zero, kStoreListEntry},
};

// One stock slot as the services report it. It holds the current amount and the allowed price
// bounds beside the configured prices.
inline constexpr Field kStoreItemDetail[] = {
    {"position", Kind::Int},
    {"itemId", Kind::Int},
    {"itemName", Kind::String},
    {"amount", Kind::Int},
    {"currentAmount", Kind::Int},
    {"buyPrice", Kind::Int},
    {"sellPrice", Kind::Int},
    {"configuredSellFloor", Kind::Int},
    {"minimumAllowedSellPrice", Kind::Int},
    {"maximumAllowedBuyPrice", Kind::Int},
};
// A shop's detail: the list row's fields without itemCount, plus scope and the full stock slots.
inline constexpr Field kStoreDetail[] = {
    {"id", Kind::Int},
    {"name", Kind::String},
    {"npcId", Kind::Int},
    {"currency", Kind::String},
    {"canBuyFromPlayer", Kind::Bool},
    {"canSellToPlayer", Kind::Bool},
    {"restockIntervalSeconds", Kind::Int},
    {"revision", Kind::String},
    {"scope", Kind::String},
    {"items", Kind::RecordList, Absent::Zero, kStoreItemDetail},
};

// What a save sends: the page's payload with exactly these keys.
inline constexpr Field kStoreItemSaveRow[] = {
    {"position", Kind::Int}, {"itemId", Kind::Int},    {"amount", Kind::Int},
    {"buyPrice", Kind::Int}, {"sellPrice", Kind::Int},
};
// The save carries expectedRevision plus the editable header fields. Its item rows are reduced to
// five values; the names, current amounts and price bounds of a slot are not sent.
inline constexpr Field kStoreSavePayload[] = {
    {"expectedRevision", Kind::String},
    {"name", Kind::String},
    {"npcId", Kind::Int},
    {"currency", Kind::String},
    {"canBuyFromPlayer", Kind::Bool},
    {"canSellToPlayer", Kind::Bool},
    {"restockIntervalSeconds", Kind::Int},
    {"items", Kind::RecordList, Absent::Zero, kStoreItemSaveRow},
};

// The save answer: the revisions before and after, a live message, and "fresh", a full shop detail
// that is null when absent.
inline constexpr Field kStoreSaveResult[] = {
    {"id", Kind::Int},
    {"status", Kind::String},
    {"changeId", Kind::Int},
    {"previousRevision", Kind::String},
    {"newRevision", Kind::String},
    {"liveMessage", Kind::String},
    {"fresh", Kind::Record, Absent::Null, kStoreDetail},
};

// The currency names the editor may choose from.
inline constexpr Field kStoreEnums[] = {{"currencies", Kind::StringList}};

// One item's definition, looked up by id for a stock slot.
inline constexpr Field kStoreItemDefinition[] = {
    {"id", Kind::Int}, {"name", Kind::String}, {"price", Kind::Int}, {"scope", Kind::String}};

}  // namespace talvo::studio::records
