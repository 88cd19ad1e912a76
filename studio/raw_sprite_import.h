// Uploading a folder of raw sprite artwork into the services' raw import
// area: begin a session, send the files in batches, finish it, and abort it
// on any failure after it began, so that no half import stays open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "base/json.h"
#include "base/result.h"
#include "studio/repack_action.h"

namespace talvo::studio {

// A batch is sent before it would hold more than 500 files or more than
// 24 MiB of estimated body (path, Base64 and 64 bytes a file), so every
// request body stays well within the action's 32 MiB.
inline constexpr int64_t kImportBatchFiles = 500;
inline constexpr int64_t kImportBatchBytes = 24LL * 1024 * 1024;

// Called after each file joins a batch: files so far, files in all.
using ImportProgress = std::function<void(int64_t done, int64_t total)>;

// Walks `folder` (raw_sprite_folder.h), then sends "begin-import", one
// "import-files" a batch and "finish-import" through `send`. The answer of
// the finish with "ignored" (files that are not raw sprites) added. A begin
// answer without a valid "id" is "invalid raw import response"; any failure
// after it first sends "abort-import" (whose own failure is ignored). At most
// one file's bytes and one batch are held at a time. Calling thread; the
// progress runs on it too.
Result<OrderedJson> importRawSpriteFolder(const std::filesystem::path& folder, const RepackSend& send,
                                          const ImportProgress& progress);

}  // namespace talvo::studio
