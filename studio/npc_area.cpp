// NPC definition editing: each method is one request under
// /admin/cache/npcs, its answer decoded into the records of npc_records.h.
#include "studio/npc_area.h"

#include <exception>
#include <utility>

#include "service/request_operations.h"
#include "studio/npc_records.h"
#include "studio/studio_requests.h"
#include "studio/studio_urls.h"

namespace talvo::studio {
namespace {

// Ids are formatted as integers, so nothing from the page can add a path
// segment; a negative id reaches the services as such where no local check
// applies.
std::string npcURL(int64_t id, const char* suffix = "") {
  // For id 42 and suffix "/validate" this is studioURL("/admin/cache/npcs/42/validate"); the
  // suffix is appended exactly as given.
  return studioURL("/admin/cache/npcs/" + std::to_string(id) + suffix);
}

// Sends `body` with the DELETE under the operation timeout and the kMiB answer limit; a transport
// failure returns unchanged, otherwise the answer is decoded into the record `shape`.
Result<Json> deleteRecord(const std::string& url, const Json& body, const std::string& token, Shape shape) {
  Result<std::string> bytes = service::exchangeJSON("DELETE", url, &body, token, service::kOperationTimeout, kMiB);
  if (!bytes) return bytes.error();
  return shapeAnswer(std::move(*bytes), shape);
}

// An answer that must be a JSON object and is passed on whole.
Result<Json> getObject(const std::string& url, const std::string& token) {
  Result<std::string> bytes = service::exchangeJSON("GET", url, nullptr, token, kReadTimeout, kMiB);
  if (!bytes) return bytes.error();
  Json reply;
  try {
    // A body that is not JSON fails with the parser's own message, before any type check runs.
    reply = Json::parse(*bytes);
  } catch (const std::exception& failure) {
    return Error(failure.what());
  }
  // Valid JSON of another type, such as an array, is refused with its type name in the text.
  if (!reply.is_object()) return Error("json: expected an object, got " + std::string(reply.type_name()));
  return reply;
}

// For id -3 the text is "invalid id -3".
Error invalidId(int64_t id) { return Error("invalid id " + std::to_string(id)); }

// The token is read once, so every request of one call carries the same token.
Result<std::string> signedIn(const identity::SessionState& session) {
  std::string token = session.token();
  if (token.empty()) return Error("not signed in");
  return token;
}

}  // namespace

// The object check comes first so a non-object is reported by its type; a failure from shapeRecord
// gets the same "definition: " prefix.
Result<Json> npcDefinitionRecord(const Json& definition) {
  if (!definition.is_object()) {
    return Error("definition: json: expected an object, got " + std::string(definition.type_name()));
  }
  auto record = shapeRecord(definition, records::kNpcDefinition);
  if (!record) return Error("definition: " + record.message());
  return record;
}

// Each missing key falls back: id to 0, size to 0, sha256 to an empty string, fields to an empty
// object. The size is the TOML's length in bytes, so the six-byte "a = 1\n" gives 6; "sha256"
// copies the revision string and nothing is hashed here.
Json npcSaveResult(const Json& detail) {
  return Json{{"id", detail.value("id", int64_t{0})},
              {"size", static_cast<int64_t>(detail.value("toml", std::string()).size())},
              {"sha256", detail.value("revision", std::string())},
              {"fields", detail.value("fields", Json::object())}};
}

Result<Json> NpcArea::CacheListNpcs(std::string search, int64_t page, int64_t per) {
  auto bearer = signedIn(session_);
  if (!bearer) return bearer.error();
  // The services read a missing "search" differently from an empty one, so
  // it is always sent.
  PageWindow window = pageRule(page, per);
  QueryFields query{{"page", std::to_string(window.page)}, {"per", std::to_string(window.per)}, {"search", search}};
  return getRecord(studioURL("/admin/cache/npcs?" + formQuery(query)), *bearer, kReadTimeout, kMiB, records::kNpcList);
}

Result<Json> NpcArea::CacheGetNpc(int64_t id) {
  auto bearer = signedIn(session_);
  if (!bearer) return bearer.error();
  // Only negatives are refused; id 0 is sent.
  if (id < 0) return invalidId(id);
  return getRecord(npcURL(id), *bearer, kReadTimeout, kMiB, records::kNpcDetail);
}

// No sign-in check: an empty token is passed on and the services answer for it.
Result<Json> NpcArea::CacheGetNpcSchema() { return getObject(studioURL("/admin/cache/npcs/schema"), session_.token()); }

Result<Json> NpcArea::CacheGetNpcStaging() {
  // Shaped as the queue record; like the schema read, it sends without a sign-in check.
  return getRecord(studioURL("/admin/cache/npcs/staging"), session_.token(), kReadTimeout, kMiB, records::kNpcQueue);
}

Result<Json> NpcArea::CacheValidateNpc(int64_t id, Json definition) {
  // A definition of the wrong shape fails here, so nothing is sent; the id itself is not checked.
  auto record = npcDefinitionRecord(definition);
  if (!record) return record.error();
  return postRecord(npcURL(id, "/validate"), Json{{"definition", *record}}, session_.token(), kSendTimeout, kMiB,
                    records::kNpcValidation);
}

Result<Json> NpcArea::CacheValidateNpcToml(int64_t id, std::string toml) {
  // The TOML text is sent unread, so the services do the only check.
  return postRecord(npcURL(id, "/validate"), Json{{"toml", toml}}, session_.token(), kSendTimeout, kMiB,
                    records::kNpcValidation);
}

Result<Json> NpcArea::CacheSaveNpcDefinition(int64_t id, Json definition, std::string expectedRevision) {
  auto record = npcDefinitionRecord(definition);
  if (!record) return record.error();
  // expected_revision is sent even when it is empty.
  return putRecord(npcURL(id), Json{{"definition", *record}, {"expected_revision", expectedRevision}}, session_.token(),
                   records::kNpcDetail);
}

Result<Json> NpcArea::CacheSaveNpcToml(int64_t id, std::string toml, std::string expectedRevision) {
  return putRecord(npcURL(id), Json{{"toml", toml}, {"expected_revision", expectedRevision}}, session_.token(),
                   records::kNpcDetail);
}

Result<Json> NpcArea::CacheResetNpc(int64_t id, std::string expectedRevision) {
  // Discards the staged draft by a DELETE on its "/staging" path, guarded by the revision the page
  // last saw.
  return deleteRecord(npcURL(id, "/staging"), Json{{"expected_revision", expectedRevision}}, session_.token(),
                      records::kNpcDetail);
}

// A failed save rejects like every other call: an empty result would read
// as a save that worked.
Result<Json> NpcArea::CacheSaveNpc(int64_t id, std::string toml) {
  // No expected_revision is sent, so this save does not check the draft's revision.
  auto detail = putRecord(npcURL(id), Json{{"toml", toml}}, session_.token(), records::kNpcDetail);
  if (!detail) return detail.error();
  // Only id, size, sha256 and fields reach the page from the detail record.
  return npcSaveResult(*detail);
}

shell::MethodTable NpcArea::boundMethods() {
  shell::MethodBinder<NpcArea> bind(*this);
  // The page reaches these ten methods by the names listed.
  return {
      bind("CacheGetNpc", &NpcArea::CacheGetNpc),
      bind("CacheGetNpcSchema", &NpcArea::CacheGetNpcSchema),
      bind("CacheGetNpcStaging", &NpcArea::CacheGetNpcStaging),
      bind("CacheListNpcs", &NpcArea::CacheListNpcs),
      bind("CacheResetNpc", &NpcArea::CacheResetNpc),
      bind("CacheSaveNpc", &NpcArea::CacheSaveNpc),
      bind("CacheSaveNpcDefinition", &NpcArea::CacheSaveNpcDefinition),
      bind("CacheSaveNpcToml", &NpcArea::CacheSaveNpcToml),
      bind("CacheValidateNpc", &NpcArea::CacheValidateNpc),
      bind("CacheValidateNpcToml", &NpcArea::CacheValidateNpcToml),
  };
}

}  // namespace talvo::studio
