/*
 * Starts a map editor for a permitted user. It resolves the editor by id, checks the session,
 * takes a single-launch lock, and finds the package folder, either the remembered one or one the
 * user chooses. It then finds a Java runtime and starts the editor, logging under the install
 * root. The lock is held until the method returns, including while the folder dialog is open and
 * while the editor starts.
 */
#include "support/map_editor_area.h"

#include <algorithm>

#include "app/config/launcher_log.h"
#include "support/map_editor_folder.h"
#include "support/map_editor_java.h"
#include "support/map_editor_start.h"
#include "support/map_editors.h"

namespace talvo::support {
namespace fs = std::filesystem;
namespace {

bool mayOpenEditors(const identity::SessionState::Snapshot& now) {
  // A token alone is not enough: the stored user must also be active and hold one of the two
  // permission names exactly.
  if (now.token.empty() || !now.user.Active) return false;
  const auto& granted = now.user.Permissions;
  return std::any_of(granted.begin(), granted.end(),
                     [](const std::string& name) { return name == "game.cachemanager" || name == "game.devtools"; });
}

}  // namespace

Result<bool> MapEditorArea::LaunchMapEditor(std::string id) {
  std::optional<MapEditor> editor = findMapEditor(id);
  if (!editor) return Error("unknown map editor");
  if (!mayOpenEditors(session_.snapshot())) return Error("sign in with Game Data Tools access to open an editor");
  // try_to_lock never waits, so a concurrent launch gets the error at once instead of queuing.
  std::unique_lock launch(launching_, std::try_to_lock);
  if (!launch.owns_lock()) return Error("a map editor is already opening");

  const fs::path folderFile = root_ / "map-editor-folder";
  Result<std::string> remembered = readMapEditorFolder(folderFile);
  // An unreadable folder file is only logged and then treated as no remembered folder.
  if (!remembered) logLine("read map editor folder: " + remembered.message());
  std::string folder = remembered ? *remembered : std::string();

  Result<fs::path> root = packageRoot(*editor, folder);
  if (!root) {
    shell::ShellContext* context = context_();
    if (context == nullptr) return Error("no window to choose a folder in");
    auto chosen = context->chooseDirectoryDialog({.title = "Choose the extracted editor folder containing lib"});
    if (!chosen) return chosen.error();
    if (!chosen->has_value()) return false;
    root = packageRoot(*editor, **chosen);
    if (!root) return root.error();
    // A save failure is only logged, and the launch goes on with the chosen root.
    if (Status saved = saveMapEditorFolder(folderFile, root->string()); !saved) {
      logLine("remember map editor folder: " + saved.message());
    }
  }

  Result<fs::path> java = findMapEditorJava(privateJava_);
  if (!java) return java.error();
  return startMapEditor(*editor, *java, *root, root_ / "map-editors.log");
}

shell::MethodTable MapEditorArea::boundMethods() {
  shell::MethodBinder<MapEditorArea> bind(*this);
  return {
      bind("LaunchMapEditor", &MapEditorArea::LaunchMapEditor),
  };
}

}  // namespace talvo::support
