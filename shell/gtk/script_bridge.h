// The page's channel into native code: window.webkit.messageHandlers.talvo,
// whose postMessage returns a promise. Messages are {kind:"call", method,
// args}, {kind:"runtime", op} and {kind:"emit", event, payload}, each with
// the bridge's "proof". The page API script (page_api.js) is injected at
// document start, into the top frame of the page's origin only, with the
// method names and that proof.
#pragma once

#include <functional>
#include <string>

#include "shell/call_router.h"
#include "shell/shell_context.h"

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace talvo::shell {

class ScriptBridge {
 public:
  // Everything passed in must outlive the bridge. Main thread only.
  ScriptBridge(WebKitUserContentManager* content, const CallRouter& router, ShellContext& context, WebKitWebView* view,
               std::string pageOrigin, std::function<void(const std::string&)> onFirstCall);
  ~ScriptBridge();
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // Handles one decoded message; `answer` runs on the main thread exactly once.
  void handle(Json message, CallRouter::Reply answer);
  // Only the page's own origin may call in: the view must show it, and the
  // message must come from the frame the page API was injected into (the
  // top frame of that origin), which alone knows this bridge's proof.
  bool fromPageOrigin() const;
  bool fromLauncherFrame(const Json& message) const;

 private:
  WebKitUserContentManager* content_;
  const CallRouter& router_;
  ShellContext& context_;
  WebKitWebView* view_;
  std::string pageOrigin_;
  std::string frameProof_;  // the page API's secret, hex; empty refuses every call
  std::function<void(const std::string&)> onFirstCall_;
  bool sawFirstCall_ = false;
  unsigned long signalId_ = 0;
};

}  // namespace talvo::shell
