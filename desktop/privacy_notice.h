// The privacy notice: shown once per installation, before the launcher first
// reports the device to the services.
#pragma once

#include <string>

#include "app/config/config_store.h"
#include "shell/shell_context.h"

namespace talvo::desktop {

// The information dialog "About device fingerprinting" with one button,
// "Got it", naming `webOrigin` + "/privacy" for the full detail. Pure.
shell::MessageDialogOptions privacyNoticeDialog(const std::string& webOrigin);

// Nothing when the notice was already shown or `context` is null. Otherwise
// marks it shown and saves the configuration first (so it never shows twice,
// even when the launcher ends while the dialog is open, and a second call
// meanwhile returns at once), then shows the dialog and waits until it is
// dismissed. Call from a worker task.
void maybeShowPrivacyNotice(ConfigStore& config, shell::ShellContext* context);

}  // namespace talvo::desktop
