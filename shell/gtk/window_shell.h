// The desktop shell: one frameless GTK window hosting a WebKit view that shows
// the page from the embedded files, with the application's methods bound.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/binding.h"
#include "shell/http.h"
#include "shell/shell_context.h"

namespace talvo::shell {

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

struct ShellOptions {
  std::string title;
  int width = 800;
  int height = 600;
  Rgba background;
  std::string iconPng;      // PNG bytes of the window icon
  std::string programName;  // given to GTK before it starts, to match the window to the program
  std::string scheme = "talvo-app";
  std::string host = "launcher";  // the page is scheme://host/index.html
  HttpHandler pageHandler;        // answers every request of the page's origin
  // Exact addresses outside the page's origin that the page may show in a
  // frame (never as the top-level page); nothing else outside loads.
  std::vector<std::string> frameUrls;
  MethodTable methods;
  bool allowAutomation = false;  // WebDriver may drive the window (development builds only)
  // Development builds only (a release build leaves them empty): the
  // connect-to entries and CA file that send the web view to the loopback
  // services emulator through a forwarder (gtk/dev_web_forwarder.h), used
  // when both are set, and where the forwarder reports what it refused.
  std::string devConnectTo;
  std::string devCaFile;
  std::function<void(const std::string&)> devLog;
  // Hooks. Start-up runs on a task of its own as the window opens; page calls
  // and the page-ready hook wait until it ended. Page-ready (after every
  // completed page load) and shutdown (after the window closed for good) run
  // on the GTK main thread.
  std::function<void(ShellContext&)> onStartup;
  std::function<void(ShellContext&)> onPageReady;
  std::function<void(ShellContext&)> onShutdown;
  // Called (main thread) when the window manager asks the window to close
  // (Alt+F4, a task bar's close). True: the hook kept the process running
  // (it hid the window) and the window must stay. False or absent: the window
  // closes and the shell ends.
  std::function<bool(ShellContext&)> onCloseRequest;
  // Called (main thread) for the first page call into native code.
  std::function<void(const std::string& method)> onFirstCall;
};

// Runs the window until it closes. Fails when the shell can't start (no
// display, no web view); then no hook has run.
Status runShell(ShellOptions options);

}  // namespace talvo::shell
