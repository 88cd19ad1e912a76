/*
 * Builds the one-button privacy notice and shows it once per configuration. The seen flag is set
 * and saved before the dialog opens.
 */
#include "desktop/privacy_notice.h"

#include "app/config/launcher_log.h"
#include "build_settings.h"

namespace talvo::desktop {

shell::MessageDialogOptions privacyNoticeDialog(const std::string& webOrigin) {
  shell::MessageDialogOptions dialog;
  dialog.kind = shell::MessageDialogOptions::Kind::Info;
  dialog.title = "About device fingerprinting";
  dialog.message =
      "To help detect compromised accounts and stop credential stuffing, the Talvo Launcher collects a small amount "
      "of information about this machine: CPU model, GPU vendor, OS build, screen size and time zone.\n\n"
      "Only aggregated, non-identifying data is sent. The launcher does not read MAC addresses, serial numbers or the "
      "data of other applications. This installation's \"install_uuid\" is stored in the launcher's configuration "
      "file; deleting that file resets it.\n\n"
      "Full detail: " +
      webOrigin + "/privacy";
  dialog.buttons = {"Got it"};
  dialog.defaultButton = "Got it";
  // Cancelling answers with the same button as the only choice.
  dialog.cancelButton = "Got it";
  return dialog;
}

void maybeShowPrivacyNotice(ConfigStore& config, shell::ShellContext* context) {
  // With no context the flag stays unset, so the notice waits for a later call.
  if (context == nullptr) return;
  bool first = config.update([](LauncherConfig& current) {
    if (current.PrivacyNoticeSeen) return false;
    current.PrivacyNoticeSeen = true;
    return true;
  });
  // Only the call whose lambda flipped the flag goes on.
  if (!first) return;
  // Saved before the dialog, so a failing dialog is not retried later.
  config.saveCurrent();
  auto answered = context->messageDialog(privacyNoticeDialog(build::kWebOrigin));
  if (!answered) logLine("privacy notice: " + answered.message());
}

}  // namespace talvo::desktop
