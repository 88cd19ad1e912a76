// The shell context of the GTK window.
#pragma once

#include <memory>

#include "shell/main_thread.h"
#include "shell/page_events.h"
#include "shell/shell_context.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace talvo::shell {

class GtkShellContext : public ShellContext {
 public:
  // The context exists before the window, so start-up can begin while GTK
  // and WebKit start. Operations queue on the main loop; they act once the
  // window is attached (main thread) and do nothing (dialogs cancel) before
  // that and after detach().
  explicit GtkShellContext(std::shared_ptr<MainThread> mainThread);

  void attach(GtkWidget* window, WebKitWebView* view);
  void detach();

  void emit(const std::string& event, const Json& payload) override;
  void showWindow() override;
  void hideWindow() override;
  void setKeepAbove(bool above) override;
  void minimise() override;
  void toggleMaximise() override;
  void quit() override;
  void beginMoveDrag() override;
  void setWindowIcon(const std::string& pngPath) override;
  Result<std::string> messageDialog(const MessageDialogOptions& options) override;
  Result<std::optional<std::string>> saveFileDialog(const SaveDialogOptions& options) override;
  Result<std::optional<std::string>> chooseDirectoryDialog(const DirectoryDialogOptions& options) override;
  Status openInspector() override;

 private:
  // Runs `task` on the main thread with the window (nullptr once detached).
  void onWindow(std::function<void(GtkWidget* window)> task);
  template <class T>
  T onMainAndWait(std::function<T()> task, T whenGone);

  // The page's last primary-button press, where a move drag starts from.
  struct Press {
    int button = 0;  // 0: none yet
    double rootX = 0, rootY = 0;
    unsigned time = 0;
  };
  static int onButtonPress(GtkWidget* view, void* event, GtkShellContext* self);
  // Hands a batch of events to the page (main thread).
  void dispatchEvents(const std::string& batch);

  GtkWidget* window_;    // main-thread only
  WebKitWebView* view_;  // main-thread only
  Press lastPress_;      // main-thread only
  std::shared_ptr<MainThread> mainThread_;
  PageEventQueue events_;
};

}  // namespace talvo::shell
