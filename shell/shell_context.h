// What the application may ask of the shell: events to the page, window
// operations and native dialogs. One context exists per process; the
// start-up hook receives it. Two implementations: the GTK window and the
// headless context of the developer tool.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvo::shell {

struct MessageDialogOptions {
  enum class Kind { Info, Warning, Error, Question };
  Kind kind = Kind::Info;
  std::string title;
  std::string message;
  std::vector<std::string> buttons;  // empty: one "OK" button
  std::string defaultButton;
  std::string cancelButton;  // the answer when the dialog is dismissed
};

struct FileFilter {
  std::string displayName;  // "Talvo theme (*.json)"
  std::string pattern;      // "*.json", several separated by ";"
};

struct SaveDialogOptions {
  std::string title;
  std::string defaultFilename;
  std::string defaultDirectory;
  std::vector<FileFilter> filters;
};

struct DirectoryDialogOptions {
  std::string title;
  std::string defaultDirectory;
};

class ShellContext {
 public:
  using EventHandler = std::function<void(const Json& payload)>;

  virtual ~ShellContext() = default;

  // Sends a named event to the page. Any thread; a null payload means none.
  virtual void emit(const std::string& event, const Json& payload) = 0;

  // Window operations. Any thread; they run on the GUI thread.
  virtual void showWindow() = 0;  // shows, un-minimises and raises the window
  virtual void hideWindow() = 0;
  virtual void setKeepAbove(bool above) = 0;
  virtual void minimise() = 0;
  virtual void toggleMaximise() = 0;
  virtual void quit() = 0;
  // Lets the user move the frameless window by its page title bar: the
  // window follows the pointer from the page's last primary-button press
  // until the button is released. Nothing happens without a window.
  virtual void beginMoveDrag() {}
  // Sets the icon of the launcher's window (every toplevel titled "Talvo
  // Launcher") from a PNG file, the next time the GUI loop is idle; the file
  // is read and decoded on the calling thread. A file that can't be loaded
  // leaves the icon as it was. Nothing without a window.
  virtual void setWindowIcon(const std::string& pngPath) { (void)pngPath; }

  // Native dialogs. Call them from a worker task: they block that task until
  // the user answers. Cancelling is not an error.
  // The chosen button's label, or the cancel button's label when dismissed.
  virtual Result<std::string> messageDialog(const MessageDialogOptions& options) = 0;
  // The chosen path, or nothing when cancelled.
  virtual Result<std::optional<std::string>> saveFileDialog(const SaveDialogOptions& options) = 0;
  virtual Result<std::optional<std::string>> chooseDirectoryDialog(const DirectoryDialogOptions& options) = 0;

  // Opens the web inspector of the page (a development build's window only).
  // Any thread. Without a window: the platform's refusal.
  virtual Status openInspector() { return Error("developer tools are only available in the Windows launcher"); }

  // Events sent by the page (runtime.emit) reach native subscribers and then
  // come back to the page's own subscribers through emit().
  void onPageEvent(const std::string& event, EventHandler handler);
  void deliverPageEvent(const std::string& event, const Json& payload);

 private:
  std::mutex subscribersMutex_;  // guards subscribers_
  std::unordered_map<std::string, std::vector<EventHandler>> subscribers_;
};

}  // namespace talvo::shell
