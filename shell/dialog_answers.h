// Development builds only: native dialogs answered from a file instead of by
// a person, so that talvo-invoke and the window tests can drive flows that
// end in a dialog. A release build never reads the variable and every dialog
// opens as usual.
//
// TALVO_DEV_DIALOG_ANSWERS names a file of JSON lines (at most 64 KiB), read
// once when the first dialog opens; each dialog takes the next line:
//   {"dialog": "message", "button": "Got it"}      a button (or the cancel button)
//   {"dialog": "save", "path": "/tmp/theme.json"}  a chosen path
//   {"dialog": "open", "path": "..."}              likewise for open and folder
//   {"dialog": "folder", "path": "..."}            dialogs
//   {"dialog": "save", "cancel": true}             cancelled
// A line for another kind of dialog, or a button the dialog doesn't have,
// fails that dialog with "dialog answers: ..." (a mistake in the test). When
// the lines are used up the dialog opens as usual (the headless context
// answers it as cancelled).
//
// Every dialog asked while the variable is set, answered or not, is
// appended to the file named by the variable followed by ".log" as one JSON
// line {"dialog", "title", "message"}, so a test can see what was shown.
//
// Any thread; calls are serialised by a lock of this module.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "shell/shell_context.h"

namespace talvo::shell {

enum class DialogKind { Message, Save, Open, Folder };

struct DialogAnswer {
  bool cancelled = false;
  std::string value;  // the button's label or the chosen path
};

inline constexpr size_t kMaxDialogAnswersFile = 64 * 1024;

// One queued line checked against the dialog that opened; `message` is the
// message dialog's options (null for the other kinds), whose buttons (none
// given means "OK") and cancel button are the labels it accepts. Pure.
Result<DialogAnswer> parseDialogAnswer(std::string_view line, DialogKind kind, const MessageDialogOptions* message);

// The queued answer for a dialog that opens now, or nothing when the seam is
// off (release build, no variable) or the queue is used up.
std::optional<Result<std::string>> devMessageDialogAnswer(const MessageDialogOptions& options);
std::optional<Result<std::optional<std::string>>> devPathDialogAnswer(DialogKind kind, const std::string& title);

}  // namespace talvo::shell
