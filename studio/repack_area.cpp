/*
 * Exposes three cache-repack actions to the page through the shell's method binding. Each action
 * first needs the signed-in token; the import and the save also need the shell context, for their
 * dialogs. The generic action goes through repackAction and the import through
 * importRawSpriteFolder. The save checks the build's status before asking for a target file and
 * then downloads to it. A cancelled dialog gives null or an empty string rather than an error.
 */
#include "studio/repack_area.h"

#include <utility>

#include "studio/raw_sprite_import.h"
#include "studio/repack_action.h"
#include "studio/repack_download.h"

namespace talvo::studio {

Result<std::string> RepackArea::token() const {
  std::string token = session_.token();
  // An empty token means no one is signed in, and no request is attempted.
  if (token.empty()) return Error("not signed in");
  return token;
}

Result<shell::ShellContext*> RepackArea::context() const {
  // Both an unset context_ callable and a null result mean the shell is not ready yet.
  shell::ShellContext* shell = context_ ? context_() : nullptr;
  if (!shell) return Error("the launcher is still starting");
  return shell;
}

Result<Json> RepackArea::TalvoCacheRepackAction(std::string operation, std::string id, std::string body) {
  Result<std::string> bearer = token();
  if (!bearer) return bearer.error();
  // A sender is built for each call, so it always carries the current token.
  Result<OrderedJson> answer = repackAction(repackSender(*bearer), operation, id, std::move(body));
  if (!answer) return answer.error();
  return Json(*answer);
}

Result<Json> RepackArea::TalvoImportRawSpriteFolder() {
  Result<std::string> bearer = token();
  if (!bearer) return bearer.error();
  Result<shell::ShellContext*> shell = context();
  if (!shell) return shell.error();
  Result<std::optional<std::string>> folder =
      (*shell)->chooseDirectoryDialog({"Choose raw Sprites or sprite-groups folder", ""});
  if (!folder) return folder.error();
  // A cancelled dialog returns null, not an error.
  if (!*folder) return Json(nullptr);
  Result<OrderedJson> imported =
      importRawSpriteFolder(**folder, repackSender(*bearer), [shell = *shell](int64_t done, int64_t total) {
        shell->emit("cache-repack:import", Json{{"done", done}, {"total", total}});
      });
  if (!imported) return imported.error();
  return Json(*imported);
}

Result<std::string> RepackArea::TalvoSaveCacheRepack(std::string id) {
  Result<std::string> bearer = token();
  if (!bearer) return bearer.error();
  // The status is fetched and must pass verifiedBuild before any dialog opens, so a bad id fails
  // without asking for a file.
  Result<OrderedJson> status = repackAction(repackSender(*bearer), "status", id, "{}");
  if (!status) return status.error();
  Result<VerifiedBuild> build = verifiedBuild(*status);
  if (!build) return build.error();
  Result<shell::ShellContext*> shell = context();
  if (!shell) return shell.error();
  shell::SaveDialogOptions options{
      "Save full Talvo cache build", "talvo-cache-" + id + ".zip", "", {{"Cache build ZIP", "*.zip"}}};
  Result<std::optional<std::string>> target = (*shell)->saveFileDialog(options);
  if (!target) return target.error();
  // A cancelled save returns an empty string, not an error.
  if (!*target) return std::string();
  if (Status saved = downloadCacheBuild(*bearer, id, **target, *build); !saved) return saved.error();
  // Returns the path that was written.
  return **target;
}

shell::MethodTable RepackArea::boundMethods() {
  // Binds each method under its own name, which is the name the page calls it by.
  shell::MethodBinder<RepackArea> bind(*this);
  return {
      bind("TalvoCacheRepackAction", &RepackArea::TalvoCacheRepackAction),
      bind("TalvoImportRawSpriteFolder", &RepackArea::TalvoImportRawSpriteFolder),
      bind("TalvoSaveCacheRepack", &RepackArea::TalvoSaveCacheRepack),
  };
}

}  // namespace talvo::studio
