// Native dialogs, modal to the window. GTK main thread only.
#pragma once

#include <optional>
#include <string>

#include "shell/shell_context.h"

typedef struct _GtkWindow GtkWindow;

namespace talvo::shell {

std::string runMessageDialog(GtkWindow* parent, const MessageDialogOptions& options);
std::optional<std::string> runSaveFileDialog(GtkWindow* parent, const SaveDialogOptions& options);
std::optional<std::string> runChooseDirectoryDialog(GtkWindow* parent, const DirectoryDialogOptions& options);

}  // namespace talvo::shell
