// The shell without a window, for the developer tool and integration tests:
// a main loop of its own, events written out as they happen, window
// operations that do nothing and dialogs that answer as cancelled (unless a
// development build has answers queued for them, dialog_answers.h).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "shell/dialog_answers.h"
#include "shell/main_thread.h"
#include "shell/shell_context.h"

namespace talvo::shell {

class HeadlessMainLoop : public MainThread {
 public:
  // Runs queued tasks on the calling thread until `done` returns true, checked
  // after each task, or until the deadline passes.
  void runUntil(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);

 protected:
  void queue(std::function<void()> task) override;

 private:
  std::mutex mutex_;  // guards tasks_
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};

class HeadlessContext : public ShellContext {
 public:
  // `sink` receives every event as it is emitted, from the emitting thread.
  using EventSink = std::function<void(const std::string& event, const Json& payload)>;
  explicit HeadlessContext(EventSink sink) : sink_(std::move(sink)) {}

  void emit(const std::string& event, const Json& payload) override { sink_(event, payload); }
  void showWindow() override {}
  void hideWindow() override {}
  void setKeepAbove(bool) override {}
  void minimise() override {}
  void toggleMaximise() override {}
  void quit() override {}
  Result<std::string> messageDialog(const MessageDialogOptions& options) override {
    if (auto answer = devMessageDialogAnswer(options)) return *answer;
    return options.cancelButton;
  }
  Result<std::optional<std::string>> saveFileDialog(const SaveDialogOptions& options) override {
    if (auto answer = devPathDialogAnswer(DialogKind::Save, options.title)) return *answer;
    return std::optional<std::string>();
  }
  Result<std::optional<std::string>> chooseDirectoryDialog(const DirectoryDialogOptions& options) override {
    if (auto answer = devPathDialogAnswer(DialogKind::Folder, options.title)) return *answer;
    return std::optional<std::string>();
  }

 private:
  EventSink sink_;
};

}  // namespace talvo::shell
