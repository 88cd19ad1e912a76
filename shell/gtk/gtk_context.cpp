/*
 * Implements the shell context for the GTK window. Calls from any thread are posted to the main
 * loop through MainThread and act on window_ and view_ only while attach has set them.
 * Fire-and-forget operations go through onWindow; dialogs and the inspector go through
 * onMainAndWait, which blocks the caller for the answer or runs inline when already on the main
 * thread. Page events are batched by PageEventQueue and handed to the page's __talvoDispatchBatch,
 * and primary-button presses on the view are recorded so that beginMoveDrag has a press to start
 * from.
 */
#include "shell/gtk/gtk_context.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>
#include <memory>
#include <string_view>

#include "build_settings.h"
#include "shell/dialog_answers.h"
#include "shell/gtk/dialogs.h"
#include "shell/gtk/window_icon.h"
#include "shell/page_json.h"

namespace talvo::shell {
namespace {

// The main thread is whichever thread owns the default main context.
bool onMainThread() { return g_main_context_is_owner(g_main_context_default()) != FALSE; }

// The guard drops a batch quietly if the page has not yet defined its dispatch function.
constexpr const char kDispatchEvents[] = "if (window.__talvoDispatchBatch) window.__talvoDispatchBatch(batch);";

}  // namespace

// Members initialise in declaration order, and mainThread_ comes before events_, so events_ gets
// the already-moved pointer.
GtkShellContext::GtkShellContext(std::shared_ptr<MainThread> mainThread)
    : window_(nullptr),
      view_(nullptr),
      mainThread_(std::move(mainThread)),
      events_(mainThread_, [this](const std::string& batch) { dispatchEvents(batch); }) {}

void GtkShellContext::attach(GtkWidget* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
  // The handler gets `this`, so the context must outlive the view's signal.
  g_signal_connect(view, "button-press-event", G_CALLBACK(onButtonPress), this);
}

int GtkShellContext::onButtonPress(GtkWidget*, void* event, GtkShellContext* self) {
  auto* press = static_cast<GdkEventButton*>(event);
  if (press->type == GDK_BUTTON_PRESS && press->button == GDK_BUTTON_PRIMARY) {
    self->lastPress_ = {static_cast<int>(press->button), press->x_root, press->y_root, press->time};
  }
  return FALSE;  // the page still gets the press
}

void GtkShellContext::detach() {
  window_ = nullptr;
  view_ = nullptr;
}

void GtkShellContext::emit(const std::string& event, const Json& payload) { events_.emit(event, payload); }

// Runs on the main thread; before attach or after detach the batch is dropped.
void GtkShellContext::dispatchEvents(const std::string& batch) {
  if (view_ == nullptr) return;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  // The vardict's "batch" entry becomes the `batch` argument that the script body reads; the
  // call's result is not collected.
  g_variant_builder_add(&builder, "{sv}", "batch", g_variant_new_string(batch.c_str()));
  webkit_web_view_call_async_javascript_function(view_, kDispatchEvents, -1, g_variant_builder_end(&builder), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

void GtkShellContext::onWindow(std::function<void(GtkWidget*)> task) {
  // window_ is checked when the task runs, not when it is posted, so a task queued before detach
  // does nothing.
  mainThread_->post([this, task = std::move(task)] {
    if (window_ != nullptr) task(window_);
  });
}

void GtkShellContext::showWindow() {
  onWindow([](GtkWidget* window) {
    gtk_widget_show(window);
    gtk_window_deiconify(GTK_WINDOW(window));
    gtk_window_present(GTK_WINDOW(window));
  });
}

void GtkShellContext::hideWindow() {
  onWindow([](GtkWidget* window) { gtk_widget_hide(window); });
}

void GtkShellContext::setKeepAbove(bool above) {
  onWindow([above](GtkWidget* window) { gtk_window_set_keep_above(GTK_WINDOW(window), above ? TRUE : FALSE); });
}

void GtkShellContext::minimise() {
  onWindow([](GtkWidget* window) { gtk_window_iconify(GTK_WINDOW(window)); });
}

void GtkShellContext::toggleMaximise() {
  onWindow([](GtkWidget* window) {
    if (gtk_window_is_maximized(GTK_WINDOW(window)))
      gtk_window_unmaximize(GTK_WINDOW(window));
    else
      gtk_window_maximize(GTK_WINDOW(window));
  });
}

void GtkShellContext::beginMoveDrag() {
  onWindow([this](GtkWidget* window) {
    // With no primary press recorded yet, there is no drag; otherwise the drag starts from that
    // press's root position and time.
    if (lastPress_.button == 0) return;
    gtk_window_begin_move_drag(GTK_WINDOW(window), lastPress_.button, static_cast<int>(lastPress_.rootX),
                               static_cast<int>(lastPress_.rootY), lastPress_.time);
  });
}

void GtkShellContext::quit() {
  onWindow([](GtkWidget* window) { gtk_widget_destroy(window); });
}

template <class T>
T GtkShellContext::onMainAndWait(std::function<T()> task, T whenGone) {
  // On the main thread the task runs inline: waiting on the future there would block the loop that
  // has to run the posted task.
  if (onMainThread()) return window_ != nullptr ? task() : whenGone;
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> answer = promise->get_future();
  mainThread_->post([this, promise, task = std::move(task), whenGone] {
    // whenGone answers when the window went away before the task ran.
    promise->set_value(window_ != nullptr ? task() : whenGone);
  });
  return answer.get();
}

void GtkShellContext::setWindowIcon(const std::string& pngPath) {
  // Read and scaled here, on the caller's task: a 512-pixel PNG decoded on
  // the main thread would hold up the page's requests, which that thread
  // answers. A file that cannot be loaded leaves the icon as it is.
  std::shared_ptr<const WindowIcons> icons = WindowIcons::fromFile(pngPath);
  if (!icons) return;
  mainThread_->post([icons] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      GtkWindow* window = GTK_WINDOW(item->data);
      const char* title = gtk_window_get_title(window);
      // Only toplevels with this exact title get the icon.
      if (title != nullptr && std::string_view(title) == "Talvo Launcher") icons->apply(window);
    }
    // g_list_free frees only the list, not the windows in it.
    g_list_free(windows);
  });
}

// A development build may answer a dialog from a queued answer instead of
// showing it (dialog_answers.h).
Result<std::string> GtkShellContext::messageDialog(const MessageDialogOptions& options) {
  if (auto answer = devMessageDialogAnswer(options)) return *answer;
  return onMainAndWait<std::string>([this, options] { return runMessageDialog(GTK_WINDOW(window_), options); },
                                    options.cancelButton);
}

Result<std::optional<std::string>> GtkShellContext::saveFileDialog(const SaveDialogOptions& options) {
  if (auto answer = devPathDialogAnswer(DialogKind::Save, options.title)) return *answer;
  return onMainAndWait<std::optional<std::string>>(
      [this, options] { return runSaveFileDialog(GTK_WINDOW(window_), options); }, std::nullopt);
}

Result<std::optional<std::string>> GtkShellContext::chooseDirectoryDialog(const DirectoryDialogOptions& options) {
  if (auto answer = devPathDialogAnswer(DialogKind::Folder, options.title)) return *answer;
  return onMainAndWait<std::optional<std::string>>(
      [this, options] { return runChooseDirectoryDialog(GTK_WINDOW(window_), options); }, std::nullopt);
}

Status GtkShellContext::openInspector() {
  // Only a development build lets anyone look inside the page.
  if (!build::kDevelopmentBuild) return Error("developer tools are only available in the Windows launcher");
  bool shown = onMainAndWait<bool>(
      [this] {
        // Developer extras are switched on first, then the inspector is shown.
        webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_), TRUE);
        webkit_web_inspector_show(webkit_web_view_get_inspector(view_));
        return true;
      },
      false);
  // false only comes from whenGone, that is, when the window was already gone.
  if (!shown) return Error("developer tools: the window is gone");
  return okStatus();
}

}  // namespace talvo::shell
