// The NPC area: editing the NPC definitions of the client cache as drafts on
// the services (list, read, schema, staged drafts, dry-run validation, save
// guarded by the last seen revision, reset, and the plain TOML save). Its
// bound methods reach the page through boundMethods(), which App merges into
// its own table; App owns one NpcArea for its whole life.
//
// Every method runs on the calling (worker) thread, sends at most one request
// with the session token read at the start of the call, and rejects every
// failure with its text. Only the list and the read need a sign-in ("not
// signed in") and check the id ("invalid id <id>") before sending; the other
// methods send what they are given, with the token when there is one, and
// the services answer for it. A definition from the page is decoded into the
// NPC definition record first (unknown keys dropped, nulls kept, a wrong type
// refused before anything is sent). No state is kept between calls, so any
// thread may call any method at any time.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"

namespace talvo::studio {

class NpcArea {
 public:
  // `session` must outlive the area.
  explicit NpcArea(identity::SessionState& session) : session_(session) {}
  NpcArea(const NpcArea&) = delete;
  NpcArea& operator=(const NpcArea&) = delete;

  Result<Json> CacheListNpcs(std::string search, int64_t page, int64_t per);
  Result<Json> CacheGetNpc(int64_t id);
  // The services' schema of a definition, as they sent it (a JSON object).
  Result<Json> CacheGetNpcSchema();
  Result<Json> CacheGetNpcStaging();
  Result<Json> CacheValidateNpc(int64_t id, Json definition);
  Result<Json> CacheValidateNpcToml(int64_t id, std::string toml);
  Result<Json> CacheSaveNpcDefinition(int64_t id, Json definition, std::string expectedRevision);
  Result<Json> CacheSaveNpcToml(int64_t id, std::string toml, std::string expectedRevision);
  Result<Json> CacheResetNpc(int64_t id, std::string expectedRevision);
  // A save without a revision guard whose answer is cut down to a save
  // result: the stored TOML's size, the draft revision as "sha256".
  Result<Json> CacheSaveNpc(int64_t id, std::string toml);

  shell::MethodTable boundMethods();

 private:
  identity::SessionState& session_;
};

// `definition` as the NPC definition record: unknown keys dropped, every null
// kept in place. Fails with "definition: <cause>" when it is not an object or
// a value has the wrong type. Pure.
Result<Json> npcDefinitionRecord(const Json& definition);

// The save result built from an NPC detail record. Pure.
Json npcSaveResult(const Json& detail);

}  // namespace talvo::studio
