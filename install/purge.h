// Deleting the game cache or the client archive on the player's request, so
// that they are obtained again: the client by the next preparation or Play,
// the cache by the game client when it next starts.
//
// Purges never fail as calls: every outcome, refusals included, is carried
// in the PurgeResult. They take no lock; what keeps them away from files in
// use is the gate: a running game holds them open, and a Play that is
// preparing may be verifying or installing them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/json.h"

namespace talvo::install {

struct PurgeResult {
  bool OK = false;         // "ok": the goal was reached (also when there was nothing to purge)
  bool NotFound = false;   // "notFound", left out when false: the target did not exist
  std::string Path;        // "path": empty when refused before it was computed
  int64_t BytesFreed = 0;  // "bytesFreed": bytes of the removed regular files
  int FilesRemoved = 0;    // "filesRemoved": removed entries
  std::string Error;       // "error", left out when empty
  bool operator==(const PurgeResult&) const = default;
};

void to_json(Json& json, const PurgeResult& result);

// The game state at the moment of the purge.
struct PurgeGate {
  bool gameRunning = false;
  bool launchInProgress = false;
};

// Removes everything in `cacheDir` and creates it again (0755). Refusals:
// "game is running — close the client first (purge locks main_file_cache.dat
// on Windows)", "game launch is in progress — wait for Play to finish before
// purging", "could not resolve user home directory" (empty `cacheDir`),
// "cache path is not a directory" (a symbolic link included: nothing is
// deleted through one). Counts every entry below the directory, in lexical
// order, and the sizes of those that are not directories; a failing walk
// deletes nothing and reports both counts as 0.
PurgeResult purgeCacheDir(const std::filesystem::path& cacheDir, PurgeGate gate);

// Deletes the one file at `path`; `label` names it in the refusal "game is
// running — close the client first (JVM holds LABEL open)". Also refused
// while a Play is preparing. A file already gone counts as purged.
PurgeResult purgeJarAt(const std::filesystem::path& path, const std::string& label, PurgeGate gate);

}  // namespace talvo::install
