// Toasts: desktop notifications through the freedesktop notification
// service (org.freedesktop.Notifications on the session bus, over GDBus).
#pragma once

#include <string>

#include "base/result.h"

namespace talvo::desktop {

struct Toast {
  std::string appName;  // "Talvo Launcher"
  std::string title;
  std::string body;
  std::string iconPath;  // a PNG file; empty for none
};

// Sends one Notify call on the session bus and waits (at most 5 seconds) for
// the answer. Without a session bus address it fails at once rather than
// letting GLib start a bus that would outlive the launcher. Any thread.
Status sendDesktopNotification(const Toast& toast);

// The launcher's toast: its name, the title and body (an empty body is still
// sent), the current season's icon in the install root. A failure appends
// "toast: " and the error to the launcher log; callers are never told.
void showToast(const std::string& title, const std::string& body);

}  // namespace talvo::desktop
