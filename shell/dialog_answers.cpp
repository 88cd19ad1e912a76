/*
 * Answers development dialogs from a queued file: each dialog goes through nextLine, which, under
 * one lock, logs the dialog, loads the file once into a queue of non-blank lines and pops the next
 * one; parseDialogAnswer then checks that line against the dialog's kind and buttons.
 * devMessageDialogAnswer and devPathDialogAnswer turn the outcome into their result shapes, where
 * an empty outer optional means the dialog opens as usual.
 */
#include "shell/dialog_answers.h"

#include <stdlib.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

#include "build_settings.h"

namespace talvo::shell {
namespace {

constexpr const char* kVariable = "TALVO_DEV_DIALOG_ANSWERS";

const char* kindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::Message:
      return "message";
    case DialogKind::Save:
      return "save";
    case DialogKind::Open:
      return "open";
    case DialogKind::Folder:
      return "folder";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

Error answerError(const std::string& problem) { return Error("dialog answers: " + problem); }

// The queue, loaded from the file on first use; guarded by queueMutex().
struct Queue {
  bool loaded = false;
  std::optional<Error> loadError;
  std::deque<std::string> lines;
};

std::mutex& queueMutex() {
  static std::mutex mutex;
  return mutex;
}

Queue& queue() {
  static Queue q;
  return q;
}

void load(Queue& q, const std::string& file) {
  // Marked loaded before reading, so a file that fails to load is never read again and its error
  // answers every later dialog.
  q.loaded = true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    q.loadError = answerError("cannot read " + file);
    return;
  }
  std::string text;
  // One byte more than the limit is requested, so a file over the limit is seen as too long rather
  // than silently cut.
  text.resize(kMaxDialogAnswersFile + 1);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxDialogAnswersFile) {
    q.loadError = answerError("file exceeds " + std::to_string(kMaxDialogAnswersFile) + " bytes");
    return;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Lines holding only spaces, tabs or carriage returns are dropped and answer no dialog.
    if (line.find_first_not_of(" \t\r") != std::string::npos) q.lines.push_back(std::move(line));
    start = end + 1;
  }
}

void record(const std::string& file, DialogKind kind, const std::string& title, const std::string& message) {
  std::ofstream log(file + ".log", std::ios::app | std::ios::binary);
  Json entry{{"dialog", kindName(kind)}, {"title", title}, {"message", message}};
  // The replace handler keeps invalid UTF-8 in a title or message from throwing while dumping; an
  // indent of -1 keeps each entry on one line.
  log << entry.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

// The next line for a dialog of `kind`, or nothing when the seam is off or
// the queue is empty.
std::optional<Result<std::string>> nextLine(DialogKind kind, const std::string& title, const std::string& message) {
  if constexpr (!build::kDevelopmentBuild) {
    return std::nullopt;
  } else {
    const char* file = ::getenv(kVariable);
    if (file == nullptr || *file == '\0') return std::nullopt;
    // The lock covers logging, loading and popping, so the log order matches the order in which
    // answers are handed out.
    std::lock_guard hold(queueMutex());
    // Logged before the queue is consulted, so dialogs that get no line, or that meet a load
    // error, still appear in the log.
    record(file, kind, title, message);
    Queue& q = queue();
    if (!q.loaded) load(q, file);
    if (q.loadError) return Result<std::string>(*q.loadError);
    if (q.lines.empty()) return std::nullopt;
    std::string line = std::move(q.lines.front());
    q.lines.pop_front();
    return Result<std::string>(std::move(line));
  }
}

}  // namespace

Result<DialogAnswer> parseDialogAnswer(std::string_view line, DialogKind kind, const MessageDialogOptions* message) {
  // Parsing without exceptions yields a discarded value on bad JSON, which the object check then
  // refuses.
  Json json = Json::parse(line, nullptr, false);
  if (!json.is_object()) return answerError("a line is not a JSON object");
  auto dialog = json.find("dialog");
  if (dialog == json.end() || !dialog->is_string()) return answerError("a line has no \"dialog\"");
  if (*dialog != kindName(kind)) {
    return answerError(std::string("expected a ") + kindName(kind) + " answer, got " + dialog->get<std::string>());
  }
  DialogAnswer answer;
  // A "cancel" key wins over any button or path in the same line; a cancelled message dialog
  // reports its cancel button label, which may be empty.
  if (auto cancel = json.find("cancel"); cancel != json.end()) {
    if (*cancel != true) return answerError("\"cancel\" must be true");
    answer.cancelled = true;
    if (kind == DialogKind::Message && message != nullptr) answer.value = message->cancelButton;
    return answer;
  }
  const char* key = kind == DialogKind::Message ? "button" : "path";
  auto value = json.find(key);
  if (value == json.end() || !value->is_string() || value->get<std::string>().empty()) {
    return answerError(std::string("a ") + kindName(kind) + " answer needs \"" + key + "\"");
  }
  answer.value = value->get<std::string>();
  if (kind == DialogKind::Message && message != nullptr) {
    // Example: with no buttons and cancel button "Cancel", the labels "OK" and "Cancel" are
    // accepted, while "Yes" fails.
    std::vector<std::string> labels = message->buttons.empty() ? std::vector<std::string>{"OK"} : message->buttons;
    bool known = std::find(labels.begin(), labels.end(), answer.value) != labels.end() ||
                 (!message->cancelButton.empty() && answer.value == message->cancelButton);
    if (!known) return answerError("the dialog has no button \"" + answer.value + "\"");
  }
  return answer;
}

std::optional<Result<std::string>> devMessageDialogAnswer(const MessageDialogOptions& options) {
  auto line = nextLine(DialogKind::Message, options.title, options.message);
  if (!line) return std::nullopt;
  if (!*line) return Result<std::string>(line->error());
  auto answer = parseDialogAnswer(**line, DialogKind::Message, &options);
  if (!answer) return Result<std::string>(answer.error());
  return Result<std::string>(answer->value);
}

std::optional<Result<std::optional<std::string>>> devPathDialogAnswer(DialogKind kind, const std::string& title) {
  using PathResult = Result<std::optional<std::string>>;
  auto line = nextLine(kind, title, "");
  if (!line) return std::nullopt;
  if (!*line) return PathResult(line->error());
  auto answer = parseDialogAnswer(**line, kind, nullptr);
  if (!answer) return PathResult(answer.error());
  // A cancel becomes a successful empty path, distinct from the empty outer optional that means no
  // queued answer.
  if (answer->cancelled) return PathResult(std::optional<std::string>());
  return PathResult(std::optional<std::string>(answer->value));
}

}  // namespace talvo::shell
