// The records of the texture editor's answers, as tables of fields for
// shapeRecord (record_shape.h). Settings objects ("fields", "live_fields")
// travel as the services sent them.
#pragma once

#include "studio/record_shape.h"

namespace talvo::studio::records {

// One row of the browse answer's "items". It is defined before kTextureList because that table
// names it.
inline constexpr Field kTextureListEntry[] = {
    {"id", Kind::Int},
    {"name", Kind::String},
    {"has_image", Kind::Bool},
    {"has_definition", Kind::Bool},
    {"draft_status", Kind::String},
};
// The table CacheBrowseTextures shapes its answer with, holding the totals and the page of
// entries.
inline constexpr Field kTextureList[] = {
    {"total", Kind::Int},
    {"page", Kind::Int},
    {"per", Kind::Int},
    {"items", Kind::RecordList, Absent::Zero, kTextureListEntry},
};

// One row of a detail's "schema", describing an editable field with its bounds and help text.
inline constexpr Field kTextureField[] = {
    {"key", Kind::String}, {"label", Kind::String}, {"kind", Kind::String},
    {"min", Kind::Int},    {"max", Kind::Int},      {"help", Kind::String},
};
// The "image" record nested in kTextureDetail.
inline constexpr Field kTextureImage[] = {
    {"width", Kind::Int}, {"height", Kind::Int},    {"source_type", Kind::Int}, {"format", Kind::String},
    {"bytes", Kind::Int}, {"sha256", Kind::String}, {"has_alpha", Kind::Bool},
};
// Shapes the answers of CacheGetTexture, CacheSaveTexture and CacheDiscardTexture, and the publish
// result's "detail". It therefore has to come before kTexturePublishResult.
inline constexpr Field kTextureDetail[] = {
    {"id", Kind::Int},
    {"fields", Kind::Object},
    {"live_fields", Kind::Object},
    {"schema", Kind::RecordList, Absent::Zero, kTextureField},
    {"image", Kind::Record, Absent::Null, kTextureImage},
    {"revision", Kind::String},
    {"live_revision", Kind::String},
    {"draft_status", Kind::String},
    {"image_changed", Kind::Bool},
    {"cache_path", Kind::String},
    {"has_definition", Kind::Bool},
};

// Shared by the plan's "operations" and the publish result's "files". Each entry is a path with
// before and after strings and an integer byte count.
inline constexpr Field kTextureOperation[] = {
    {"path", Kind::String}, {"before", Kind::String}, {"after", Kind::String}, {"bytes", Kind::Int}};
// Unlike an operation's, a field change's before and after values are integers.
inline constexpr Field kTextureChange[] = {{"field", Kind::String}, {"before", Kind::Int}, {"after", Kind::Int}};
// The answer CachePreviewTexture shapes, including the "plan_token" string and the changes the
// plan would make.
inline constexpr Field kTexturePlan[] = {
    {"id", Kind::Int},
    {"revision", Kind::String},
    {"plan_token", Kind::String},
    {"plan_sha256", Kind::String},
    {"operations", Kind::RecordList, Absent::Zero, kTextureOperation},
    {"field_changes", Kind::RecordList, Absent::Zero, kTextureChange},
    {"image_changed", Kind::Bool},
};
// The answer CachePublishTexture shapes. Because it nests kTextureDetail, any change to the detail
// table changes this record too.
inline constexpr Field kTexturePublishResult[] = {
    {"published", Kind::Bool},
    {"backup", Kind::String},
    {"plan_sha256", Kind::String},
    {"files", Kind::RecordList, Absent::Zero, kTextureOperation},
    {"detail", Kind::Record, Absent::Null, kTextureDetail},
};

}  // namespace talvo::studio::records
