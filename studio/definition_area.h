// The definition area: the authoritative gameplay values of items and NPCs
// (the game server's configuration files) with their draft, review and
// publish protocol. The services keep every draft, check every plan and do
// the publication; these methods check what can be checked locally, send one
// request and decode the answer. App owns one DefinitionArea for its whole
// life and merges boundMethods() into its table.
//
// Every method runs on the calling (worker) thread and keeps no state between
// calls, so a publication that takes minutes holds only its own worker and
// any other call may run beside it. A method with a kind refuses anything but
// "item" or "npc" first ("definition kind must be item or npc"), also when
// no one is signed in; then a missing session token is "not signed in"; then
// its own argument checks. A refused call sends nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"

namespace talvo::studio {

// True for exactly "item" and "npc". Pure.
bool isDefinitionKind(const std::string& kind);

class DefinitionArea {
 public:
  // `session` must outlive the area.
  explicit DefinitionArea(identity::SessionState& session) : session_(session) {}
  DefinitionArea(const DefinitionArea&) = delete;
  DefinitionArea& operator=(const DefinitionArea&) = delete;

  // A page of definitions; the search travels also when empty.
  Result<Json> TalvoDefinitionList(std::string kind, std::string search, int64_t page, int64_t per);
  // Refuses an id below 0.
  Result<Json> TalvoDefinitionGet(std::string kind, int64_t id);
  // Stores a draft pinned to `expectedRevision`; the services refuse a stale one.
  Result<Json> TalvoDefinitionSave(std::string kind, int64_t id, Json definition, std::string expectedRevision);
  Result<Json> TalvoDefinitionDiscard(std::string kind, int64_t id, std::string expectedRevision);
  Result<Json> TalvoDefinitionStaging(std::string kind);
  // Between 1 and 100 ids.
  Result<Json> TalvoDefinitionPreview(std::string kind, std::vector<int64_t> ids);
  // Publishes a reviewed plan; may take minutes (290 s time-out). No kind.
  Result<Json> TalvoDefinitionPublish(std::string planToken);

  shell::MethodTable boundMethods();

 private:
  // The session token for a call of `kind`, or why the call is refused.
  Result<std::string> bearerFor(const std::string& kind) const;
  Result<std::string> token() const;

  identity::SessionState& session_;
};

}  // namespace talvo::studio
