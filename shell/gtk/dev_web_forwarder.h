// Development builds only: the web view's way to the loopback services
// emulator. The web view resolves host names and checks certificates in its
// own network process, where the transport's connect-to entries and extra CA
// never reach. So the shell points the web view's proxy setting at this
// loopback forwarder, which answers HTTP CONNECT (through libsoup's server)
// for the routed hosts only and tunnels each to its loopback port.
//
// Trust: before a tunnel opens, the forwarder makes its own TLS handshake
// with the emulator under the requested host name, checked against the
// development CA file alone; only a certificate that chains to that CA and
// names the host is then allowed for that host in the web context, and the
// tunnel opens once the web view's network process has that allowance. Any
// other host, or an emulator whose certificate fails, gets no tunnel.
//
// Only the same user's processes are served: every accepted connection's
// peer is looked up in the kernel's socket table (base/socket_owner.h) and
// closed unread when another user, or no one provable, holds it.
//
// Everything runs on the GTK main thread; connections and the handshake go
// to the loopback interface only. A release build never constructs this.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/dev_web_routes.h"

namespace talvo::shell {

class DevWebForwarder {
 public:
  using Log = std::function<void(const std::string&)>;

  // Listens on 127.0.0.1 at a free port. `context` must outlive this object.
  // Errors: "dev web forwarder: <cause>".
  static Result<std::unique_ptr<DevWebForwarder>> start(std::vector<DevWebRoute> routes, std::string caFile,
                                                        WebKitWebContext* context, Log log);
  ~DevWebForwarder();
  DevWebForwarder(const DevWebForwarder&) = delete;
  DevWebForwarder& operator=(const DevWebForwarder&) = delete;

  // "http://127.0.0.1:PORT", for the web view's proxy setting.
  std::string proxyUri() const;

  struct State;

 private:
  explicit DevWebForwarder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Sends every web request of `context` through `forwarder`.
void useDevWebForwarder(WebKitWebContext* context, const DevWebForwarder& forwarder);

}  // namespace talvo::shell
