// The drop area: the NPC drop catalogue of the live game (list, one owner's
// table, revision history), its verify-then-publish plans and rollbacks.
// Its bound methods reach the page through boundMethods(), which App merges
// into its own table; App owns one DropArea for its whole life.
//
// Every method runs on the calling (worker) thread, fails with "not signed
// in" without a session token, and otherwise sends exactly one request; the
// services' answer object reaches the page as they sent it. No state is kept
// between calls, so any thread may call any method at any time.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"

namespace talvo::studio {

class DropArea {
 public:
  // `session` must outlive the area.
  explicit DropArea(identity::SessionState& session) : session_(session) {}
  DropArea(const DropArea&) = delete;
  DropArea& operator=(const DropArea&) = delete;

  // `ownerType` "npc", "system" or "all"; anything else lists NPC owners.
  Result<Json> NpcDropList(std::string search, int64_t page, int64_t per, std::string ownerType);
  // One owner's table at `revision` (empty: the live one).
  Result<Json> NpcDropGet(int64_t ownerId, std::string revision);
  Result<Json> NpcDropHistory(int64_t ownerId, bool wholeCatalogue, int64_t limit);
  // `table` travels as the page built it: the whole table for "upsert",
  // only its owner for "delete".
  Result<Json> NpcDropPreview(std::string operation, Json table, std::string expectedRevision);
  Result<Json> NpcDropRollbackPreview(std::string expectedRevision, std::string sourceRevision, int64_t ownerId,
                                      bool wholeCatalogue);
  Result<Json> NpcDropPublish(std::string planToken, bool confirm);

  shell::MethodTable boundMethods();

 private:
  Result<std::string> token() const;

  identity::SessionState& session_;
};

// The list's window: a page of 0 or less is 1, a per outside 1 to 250 is
// 100. Pure.
struct DropPageWindow {
  int64_t page;
  int64_t per;
};
DropPageWindow dropPageRule(int64_t page, int64_t per);

}  // namespace talvo::studio
