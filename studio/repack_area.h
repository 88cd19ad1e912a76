// The repack area: the cache overview's repack panel. The services build a
// complete client cache on request; the page drives the builds through one
// action, uploads a folder of raw sprite artwork before a build and saves a
// verified build to a local file. Its bound methods reach the page through
// boundMethods(), which App merges into its own table; App owns one
// RepackArea for its whole life.
//
// Every method runs on the calling (worker) thread, reads the session token
// at its start and fails with "not signed in" without one, before anything
// else. Builds and import sessions are the services'; the area keeps no state
// between calls, so any thread may call any method at any time.
#pragma once

#include <functional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"
#include "shell/shell_context.h"

namespace talvo::studio {

class RepackArea {
 public:
  // The start-up context, or null before start-up stored it.
  using ContextSource = std::function<shell::ShellContext*()>;
  // `session` must outlive the area.
  RepackArea(identity::SessionState& session, ContextSource context)
      : session_(session), context_(std::move(context)) {}
  RepackArea(const RepackArea&) = delete;
  RepackArea& operator=(const RepackArea&) = delete;

  // One operation of the build protocol with the page's JSON object text as
  // its body (repack_action.h); the services' answer.
  Result<Json> TalvoCacheRepackAction(std::string operation, std::string id, std::string body);
  // Asks for a folder and uploads its raw sprites (raw_sprite_import.h),
  // sending "cache-repack:import" {"done","total"} after each file. The
  // finish answer with "ignored"; null when the chooser was cancelled.
  Result<Json> TalvoImportRawSpriteFolder();
  // Saves the verified build `id` where the save dialog says
  // (repack_download.h); the path, or "" when the dialog was cancelled.
  Result<std::string> TalvoSaveCacheRepack(std::string id);

  shell::MethodTable boundMethods();

 private:
  Result<std::string> token() const;
  Result<shell::ShellContext*> context() const;

  identity::SessionState& session_;
  ContextSource context_;
};

}  // namespace talvo::studio
