// The sprite group area: the sprite editor's reads of the services' sprite
// groups, its one pass-through action call (save, import, export, preview,
// publish, discard), the live targets of a group, and the local save of an
// exported file. App owns one SpriteArea for its whole life and merges its
// boundMethods() into its own table.
//
// Every method runs on the calling (worker) thread, reads the session token
// at its start and sends at most one request. It fails with "not signed in"
// without a token, then checks its arguments in order and sends nothing when
// one fails. Permission is the services' to decide. No state is kept between
// calls; CacheSaveSpriteExport blocks its task while the save dialog is open.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"
#include "shell/shell_context.h"

namespace talvo::studio {

class SpriteArea {
 public:
  using ContextSource = std::function<shell::ShellContext*()>;
  // `session` must outlive the area; `context` gives the shell for the save
  // dialog (null without one).
  SpriteArea(identity::SessionState& session, ContextSource context)
      : session_(session), context_(std::move(context)) {}
  SpriteArea(const SpriteArea&) = delete;
  SpriteArea& operator=(const SpriteArea&) = delete;

  Result<Json> CacheListSpriteGroups(std::string search, int64_t page, int64_t per);
  // "document" is null when the services have no editor document.
  Result<Json> CacheGetSpriteGroup(std::string key);
  // A "data:image/png;base64," URL of one frame.
  Result<std::string> CacheFetchSpriteGroupFramePng(std::string key, int64_t frame);
  Result<Json> CacheSpriteLiveTargets(std::string key);
  // `body` is the editor's JSON text, sent unchanged; the answer as decoded.
  Result<EncodedJson> CacheSpriteEditorAction(std::string key, std::string operation, std::string body);
  // The saved path, or "" when the dialog was cancelled.
  Result<std::string> CacheSaveSpriteExport(std::string name, std::string data);

  shell::MethodTable boundMethods();

 private:
  // The session token, or "not signed in".
  Result<std::string> token() const;

  identity::SessionState& session_;
  ContextSource context_;
};

}  // namespace talvo::studio
