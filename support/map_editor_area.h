// The map-editor area: the sidebar's "Map Editors" buttons. Its bound method
// reaches the page through boundMethods(), which App merges into its own
// table; App owns one MapEditorArea for its whole life.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"
#include "shell/shell_context.h"

namespace talvo::support {

class MapEditorArea {
 public:
  // The start-up context, or null before start-up stored it.
  using ContextSource = std::function<shell::ShellContext*()>;
  // `session` must outlive the area. `root` holds "map-editor-folder" and
  // "map-editors.log"; `privateJava` is the launcher's own runtime.
  MapEditorArea(identity::SessionState& session, ContextSource context, std::filesystem::path root,
                std::filesystem::path privateJava)
      : session_(session), context_(std::move(context)), root_(std::move(root)), privateJava_(std::move(privateJava)) {}
  MapEditorArea(const MapEditorArea&) = delete;
  MapEditorArea& operator=(const MapEditorArea&) = delete;

  // Starts the editor "rspsi" or "talvo" ("unknown map editor") for a
  // signed-in, active user with "game.cachemanager" or "game.devtools" (the
  // stored user: "sign in with Game Data Tools access to open an editor").
  // One launch at a time: a second one meanwhile fails at once with "a map
  // editor is already opening". The package comes from the remembered folder
  // or, when that is no package, from a folder chooser (cancelled: false);
  // a chosen folder is remembered only once it passed the check. True when
  // the editor runs. Worker thread (the chooser blocks it).
  Result<bool> LaunchMapEditor(std::string id);

  shell::MethodTable boundMethods();

 private:
  identity::SessionState& session_;
  ContextSource context_;
  std::filesystem::path root_;
  std::filesystem::path privateJava_;
  std::mutex launching_;  // held for one launch; only ever try-locked
};

}  // namespace talvo::support
