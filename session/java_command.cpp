/*
 * Builds the argv that starts the game client: the java binary, the heap bounds, the bridge port
 * and token when a bridge runs, the launcher's settings as -Dtalvo.* system properties, and then
 * -jar with the client jar.
 */
#include "session/java_command.h"

namespace talvo::session {
namespace {

std::string flag(bool value) { return value ? "true" : "false"; }

}  // namespace

std::vector<std::string> launcherSettingsAsJVMArgs(const LauncherConfig& config) {
  std::vector<std::string> args;
  auto add = [&args](const char* name, const std::string& value) {
    args.push_back(std::string("-Dtalvo.") + name + "=" + value);
  };
  // Out-of-range values are left out, not clamped: a MusicVolume of 150 adds nothing, while 40
  // adds "-Dtalvo.musicVolume=40".
  if (config.MusicVolume >= 0 && config.MusicVolume <= 100) add("musicVolume", std::to_string(config.MusicVolume));
  if (config.SfxVolume >= 0 && config.SfxVolume <= 100) add("sfxVolume", std::to_string(config.SfxVolume));
  if (!config.Font.empty()) add("uiFont", config.Font);
  if (config.FontSize >= 10 && config.FontSize <= 20) add("fontSize", std::to_string(config.FontSize));
  if (config.FontShadow >= 0) add("fontShadow", std::to_string(config.FontShadow));
  // Flags that have a Set companion are passed only when it is set; devOverlay, modelTweening and
  // dynamicAccent are always passed.
  if (config.AnimationsSet) add("animations", flag(config.Animations));
  if (!config.PerformanceHotkey.empty()) add("perfHotkey", config.PerformanceHotkey);
  add("devOverlay", flag(config.DevOverlayDetails));
  if (config.KeyboardShortcutsSet) add("keyboardShortcuts", flag(config.KeyboardShortcuts));
  if (!config.ViewportFPS.empty()) add("viewportFPS", config.ViewportFPS);
  add("modelTweening", flag(config.ModelTweening));
  if (!config.ThemeColor.empty()) add("themeColor", config.ThemeColor);
  if (!config.ThemeAccentColor.empty()) add("themeAccentColor", config.ThemeAccentColor);
  add("dynamicAccent", flag(config.DynamicAccent));
  return args;
}

std::vector<std::string> javaCommandLine(const std::filesystem::path& javaBin, const std::filesystem::path& clientJar,
                                         const LauncherConfig& config, const std::optional<BridgeCredentials>& bridge) {
  std::vector<std::string> argv{
      javaBin.string(),
      "-Xms" + std::to_string(config.HeapMin()) + "m",
      "-Xmx" + std::to_string(config.HeapMax()) + "m",
  };
  if (bridge && bridge->port != 0) {
    argv.push_back("-Dtalvo.ipcToken=" + bridge->token);
    argv.push_back("-Dtalvo.ipcPort=" + std::to_string(bridge->port));
  }
  for (auto& option : launcherSettingsAsJVMArgs(config)) argv.push_back(std::move(option));
  // Every -D option comes before -jar, because java hands whatever follows the jar to the client
  // as program arguments.
  argv.push_back("-jar");
  argv.push_back(clientJar.string());
  return argv;
}

}  // namespace talvo::session
