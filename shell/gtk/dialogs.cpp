/*
 * Builds native GTK dialogs and runs each modally with gtk_dialog_run, destroying the dialog
 * before its answer is returned. Message dialogs get one button per option, with each button's
 * response id set to its index, so the clicked id maps back to its label. The save and folder
 * dialogs share chosenFile, which gives a path only when the user accepts.
 */
#include "shell/gtk/dialogs.h"

#include <gtk/gtk.h>

#include <sstream>

namespace talvo::shell {
namespace {

GtkMessageType messageType(MessageDialogOptions::Kind kind) {
  switch (kind) {
    case MessageDialogOptions::Kind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageDialogOptions::Kind::Error:
      return GTK_MESSAGE_ERROR;
    case MessageDialogOptions::Kind::Question:
      return GTK_MESSAGE_QUESTION;
    case MessageDialogOptions::Kind::Info:
      break;
  }
  // Info falls through to here, as does any value the switch does not list.
  return GTK_MESSAGE_INFO;
}

// A path comes back only on ACCEPT with a non-null filename; the dialog is destroyed on every
// path.
std::optional<std::string> chosenFile(GtkWidget* dialog) {
  std::optional<std::string> path;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = file;
      g_free(file);
    }
  }
  gtk_widget_destroy(dialog);
  return path;
}

}  // namespace

std::string runMessageDialog(GtkWindow* parent, const MessageDialogOptions& options) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             messageType(options.kind), GTK_BUTTONS_NONE, "%s", options.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  // With no buttons given, the dialog offers a single "OK".
  std::vector<std::string> buttons = options.buttons.empty() ? std::vector<std::string>{"OK"} : options.buttons;
  for (size_t i = 0; i < buttons.size(); ++i) {
    // The response id is the button's index: with {"Save", "Discard"}, Discard answers 1.
    gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].c_str(), static_cast<int>(i));
    // The default is matched by label; if two buttons share the label, the last call wins.
    if (buttons[i] == options.defaultButton) gtk_dialog_set_default_response(GTK_DIALOG(dialog), static_cast<int>(i));
  }
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Closing the window gives a negative response, which returns cancelButton, as does any id
  // outside the list.
  if (response >= 0 && static_cast<size_t>(response) < buttons.size()) return buttons[static_cast<size_t>(response)];
  return options.cancelButton;
}

std::optional<std::string> runSaveFileDialog(GtkWindow* parent, const SaveDialogOptions& options) {
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(options.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // GTK asks before the chosen path overwrites an existing file.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!options.defaultDirectory.empty()) gtk_file_chooser_set_current_folder(chooser, options.defaultDirectory.c_str());
  if (!options.defaultFilename.empty()) gtk_file_chooser_set_current_name(chooser, options.defaultFilename.c_str());
  for (const auto& filter : options.filters) {
    GtkFileFilter* gtkFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtkFilter, filter.displayName.c_str());
    // Patterns are split on ';': "*.json;*.txt" adds two, and empty pieces, such as after a
    // trailing ';', are skipped.
    std::stringstream patterns(filter.pattern);
    std::string pattern;
    while (std::getline(patterns, pattern, ';')) {
      if (!pattern.empty()) gtk_file_filter_add_pattern(gtkFilter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtkFilter);  // takes ownership
  }
  return chosenFile(dialog);
}

std::optional<std::string> runChooseDirectoryDialog(GtkWindow* parent, const DirectoryDialogOptions& options) {
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(options.title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                  GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
  if (!options.defaultDirectory.empty()) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), options.defaultDirectory.c_str());
  }
  return chosenFile(dialog);
}

}  // namespace talvo::shell
