// The studio area: the catalogue of the game's data on the services (items,
// locs, sequences, interfaces, models, textures, media sprites), its change
// history and revert, the deploy protocol, the reference cache with its model
// import, and the player avatar. Its bound methods reach the page through
// boundMethods(), which App merges into its own table; App owns one
// StudioArea for its whole life.
//
// Every method runs on the calling (worker) thread and sends at most one
// request (CacheGetStats: six, one after another) with the session token
// read at the start of the call. Unless a method says otherwise it fails with
// "not signed in" without a token, then checks its arguments in order, and
// sends nothing when one fails. Permission is the services' to decide. Every
// failure rejects the call with its text. No state is kept between calls, so
// any thread may call any method at any time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"

namespace talvo::studio {

class StudioArea {
 public:
  // `session` must outlive the area.
  explicit StudioArea(identity::SessionState& session) : session_(session) {}
  StudioArea(const StudioArea&) = delete;
  StudioArea& operator=(const StudioArea&) = delete;

  // The constant description of the cache being edited; no sign-in needed.
  Json CacheGetActiveSource();
  // The six counts; without a sign-in every count is 0 and "error" says so,
  // a count that could not be read is -1. Never rejects.
  Json CacheGetStats();

  Result<Json> CacheListItems(std::string search, int64_t page, int64_t per);
  Result<Json> CacheGetItem(int64_t id);
  Result<Json> CacheSaveItem(int64_t id, std::string toml);
  // The local asset proxy's address of an item's icon; no sign-in needed.
  std::string CacheItemIconURL(int64_t id);
  Result<Json> CacheListLocs(std::string search, int64_t page, int64_t per);
  Result<Json> CacheGetLoc(int64_t id);
  Result<Json> CacheSaveLoc(int64_t id, std::string toml);
  Result<Json> CacheListSeqs(std::string search, int64_t page, int64_t per);
  Result<Json> CacheGetSeq(int64_t id);
  Result<Json> CacheSaveSeq(int64_t id, std::string toml);
  // The archive's or the usage list's JSON text as the services sent it.
  Result<std::string> CacheFetchAnimArchive(int64_t archive);
  Result<std::string> CacheSeqUsedBy(int64_t seq);
  Result<Json> CacheListInterfaces(std::string search, std::string parent, std::string type, bool topLevel,
                                   int64_t page, int64_t per);
  Result<Json> CacheGetInterface(int64_t id);
  Result<Json> CacheSaveInterface(int64_t id, std::string json);
  Result<Json> CacheListModels(std::string search, int64_t page, int64_t per);
  Result<Json> CacheGetModel(int64_t id);
  // The model file's bytes in standard Base64.
  Result<std::string> CacheFetchModelRawBase64(int64_t id);
  Result<Json> CacheListTextures(std::string search, int64_t page, int64_t per);
  // A "data:image/png;base64," URL of the sprite.
  Result<std::string> CacheFetchMediaSpritePng(std::string name);

  Result<Json> CacheGetVcsLog(std::string path, int64_t limit, std::string cursor);
  Result<Json> CacheRevertFile(std::string sha, std::string path);
  Result<Json> CacheDeployPreview(std::string type, std::vector<int64_t> ids);
  Result<Json> CacheDeployPublish(std::string type, std::vector<int64_t> ids);
  Result<Json> CacheDeployPublishPlan(std::string type, std::vector<int64_t> ids, std::string planToken);

  // The reference list and its meshes may run to megabytes: they reach the
  // page as text, never built as documents.
  Result<EncodedJson> CacheListReferenceObjects(std::string search, int64_t page, int64_t per);
  Result<Json> CacheGetReferenceObject(int64_t id);
  Result<Json> CacheRefreshReferenceObjects();
  Result<EncodedJson> CacheGetReferenceModel(int64_t id);
  Result<Json> CachePreviewModelImport(int64_t sourceObjectId, int64_t sourceModelId, std::string mode,
                                       int64_t targetModelId);
  Result<Json> CachePublishModelImport(std::string planToken);

  // Sends the token when there is one, but needs none. An empty, "." or ".."
  // user name is refused ("invalid username"), as a "." or ".." sprite name
  // is ("invalid sprite name"): escaped or not, a server resolves them as
  // dot segments.
  Result<Json> GetPlayerAvatar(std::string username, std::string type);

  shell::MethodTable boundMethods();

 private:
  // The session token, or "not signed in".
  Result<std::string> token() const;

  identity::SessionState& session_;
};

}  // namespace talvo::studio
