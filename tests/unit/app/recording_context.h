// A shell context that records what the application asked of it.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell_context.h"

namespace talvo::testing {

// Every window call is appended to operations as a short tag. Dialogs answer with fixed values:
// the message dialog returns its cancel button, the directory dialog always cancels, and the save
// dialog returns saveAnswer.
class RecordingContext : public shell::ShellContext {
 public:
  std::optional<std::string> saveAnswer;  // what the save dialog answers; nothing = cancelled

  // Both readers return copies made under the lock, so a test can read while the flow is still
  // emitting from other threads.
  std::vector<std::string> operations() const {
    std::lock_guard lock(mutex_);
    return operations_;
  }
  std::vector<std::pair<std::string, Json>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // Events are kept in the order they arrive, with the event name beside its payload.
  void emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event, payload);
  }
  void showWindow() override { record("show"); }
  void hideWindow() override { record("hide"); }
  void setKeepAbove(bool above) override { record(above ? "above" : "not-above"); }
  void minimise() override { record("minimise"); }
  void toggleMaximise() override { record("toggle-maximise"); }
  void quit() override { record("quit"); }
  void setWindowIcon(const std::string& pngPath) override { record("icon:" + pngPath); }
  Result<std::string> messageDialog(const shell::MessageDialogOptions& options) override {
    record("message:" + options.title);
    return options.cancelButton;
  }
  Result<std::optional<std::string>> saveFileDialog(const shell::SaveDialogOptions& options) override {
    record("save:" + options.title + ":" + options.defaultFilename);
    return saveAnswer;
  }
  Result<std::optional<std::string>> chooseDirectoryDialog(const shell::DirectoryDialogOptions& options) override {
    record("directory:" + options.title);
    return std::optional<std::string>();
  }

 private:
  void record(std::string operation) {
    std::lock_guard lock(mutex_);
    operations_.push_back(std::move(operation));
  }

  // Mutable so the const readers can lock; this one mutex guards both vectors.
  mutable std::mutex mutex_;
  std::vector<std::string> operations_;
  std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace talvo::testing
