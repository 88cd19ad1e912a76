// The stores area: the live shops of the game (header and stock slots).
// There is no draft: a save is applied to the live game server at once,
// guarded by the shop revision the editor loaded, which the services check.
// App owns one StoresArea for its whole life and merges boundMethods() into
// its table.
//
// Every method runs on the calling (worker) thread, keeps no state between
// calls, fails with "not signed in" without a session token and then checks
// its arguments; a refused call sends nothing.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"
#include "studio/studio_urls.h"

namespace talvo::studio {

// The shop list's paging: a page of 0 or less is 1, a per outside 1 to 200
// is 50. Pure.
PageWindow storesPageRule(int64_t page, int64_t per);

class StoresArea {
 public:
  // `session` must outlive the area.
  explicit StoresArea(identity::SessionState& session) : session_(session) {}
  StoresArea(const StoresArea&) = delete;
  StoresArea& operator=(const StoresArea&) = delete;

  Result<Json> StoresList(std::string search, int64_t page, int64_t per);
  Result<Json> StoresGet(int64_t id);
  // Sends exactly the keys of a save payload; a value of the wrong type is
  // refused ("invalid store payload: ...") before anything is sent.
  Result<Json> StoresSave(int64_t id, Json payload);
  Result<Json> StoresEnums();
  // Refuses an item id below 0 ("invalid item id %d").
  Result<Json> StoresItemDefinition(int64_t itemId);

  shell::MethodTable boundMethods();

 private:
  Result<std::string> token() const;

  identity::SessionState& session_;
};

}  // namespace talvo::studio
