/*
 * Lets a libsoup loopback server accept a connection only when the socket's peer owner equals this
 * process's effective user id. Every refused connection is logged and closed before libsoup reads
 * from it.
 */
#include "shell/soup_peer.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include "base/socket_owner.h"

namespace talvo::shell {

void serveSameUserConnection(SoupServer* server, GSocketConnection* connection, const std::string& who,
                             const std::function<void(const std::string&)>& log) {
  auto owner = loopbackPeerOwner(g_socket_get_fd(g_socket_connection_get_socket(connection)));
  // An owner that can't be determined is refused, just like a foreign one.
  if (!owner.ok() || *owner != ::geteuid()) {
    // The log line names the foreign user id, or the reason the owner lookup failed.
    log(who + ": closed a connection of " + (owner.ok() ? "user " + std::to_string(*owner) : owner.message()));
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    return;
  }
  GError* failure = nullptr;
  // Both addresses are new references owned here; they are released below whether or not the
  // hand-over succeeded.
  GSocketAddress* local = g_socket_connection_get_local_address(connection, nullptr);
  GSocketAddress* remote = g_socket_connection_get_remote_address(connection, nullptr);
  if (!soup_server_accept_iostream(server, G_IO_STREAM(connection), local, remote, &failure)) {
    // `failure` may stay null on failure, hence the fallback text.
    log(who + ": " + (failure != nullptr ? failure->message : "unknown error"));
    g_clear_error(&failure);
  }
  if (local != nullptr) g_object_unref(local);
  if (remote != nullptr) g_object_unref(remote);
}

}  // namespace talvo::shell
