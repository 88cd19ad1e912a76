// The settings methods of App: reading and changing the launcher settings,
// and exporting the appearance as a theme file.
#include "app/app.h"
#include "app/config/atomic_file.h"

namespace talvo {

LauncherSettings App::LoadConfig() { return loadSettings(config_); }

Result<LauncherSettings> App::SaveSettings(Json settings) { return saveSettings(config_, settings); }

Result<std::string> App::SaveAppearanceTheme(std::string themeText) {
  auto encoded = encodeAppearanceTheme(themeText);
  if (!encoded.ok()) return encoded.error();
  shell::ShellContext* ctx = context();
  if (ctx == nullptr) return std::string();
  shell::SaveDialogOptions dialog;
  dialog.title = "Save Talvo appearance theme";
  dialog.defaultFilename = "talvo-theme.json";
  dialog.filters = {{"Talvo theme (*.json)", "*.json"}};
  auto chosen = ctx->saveFileDialog(dialog);
  if (!chosen.ok()) return chosen.error();
  if (!chosen->has_value()) return std::string();
  if (Status written = writeLauncherFile(**chosen, *encoded); !written.ok()) return written.error();
  return **chosen;
}

}  // namespace talvo
