#include "shell/gtk/dev_web_forwarder.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "shell/soup_peer.h"

namespace talvo::shell {

// The soup handler and the incoming signal both get a raw pointer to this State, so it must stay
// at one address for the forwarder's life; context is borrowed, and port stays 0 until listening
// succeeds.
struct DevWebForwarder::State {
  std::vector<DevWebRoute> routes;
  std::string caFile;
  WebKitWebContext* context = nullptr;
  Log log;
  GSocketService* service = nullptr;
  SoupServer* server = nullptr;
  uint16_t port = 0;
};

namespace {

// GLib error text, freed.
std::string takeMessage(GError* error) {
  // The text is copied before g_clear_error frees the GError; a null error gives "unknown error".
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

void reply(SoupServerMessage* message, unsigned status, const std::string& text) {
  soup_server_message_set_status(message, status, nullptr);
  // SOUP_MEMORY_COPY makes libsoup keep its own bytes, so `text` may go away once this returns.
  soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_COPY, text.data(), text.size());
}

// A connection to the emulator's loopback port; null with `error` set.
GSocketConnection* connectLoopback(uint16_t port, std::string& error) {
  // The client is only needed to connect and is released right after; the host is always IPv4
  // loopback, whatever name the page asked for.
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_timeout(client, 5);
  GError* failure = nullptr;
  GSocketConnection* connection = g_socket_client_connect_to_host(client, "127.0.0.1", port, nullptr, &failure);
  g_object_unref(client);
  if (connection == nullptr) error = "connect 127.0.0.1:" + std::to_string(port) + ": " + takeMessage(failure);
  return connection;
}

// The emulator's certificate for `host`, verified against the development
// CA alone; null with `error` set when it does not verify.
GTlsCertificate* verifiedCertificate(const DevWebForwarder::State& state, const std::string& host, uint16_t port,
                                     std::string& error) {
  GError* failure = nullptr;
  // A fresh database from the CA file on each CONNECT; setting it on the connection below makes
  // that file the handshake's trust store.
  GTlsDatabase* database = g_tls_file_database_new(state.caFile.c_str(), &failure);
  if (database == nullptr) {
    error = "CA file: " + takeMessage(failure);
    return nullptr;
  }
  GTlsCertificate* certificate = nullptr;
  if (GSocketConnection* connection = connectLoopback(port, error)) {
    // The identity carries the requested host name, so the handshake checks the certificate
    // against that name while the bytes go to the loopback port; 443 only fills the address's
    // port.
    GSocketConnectable* identity = g_network_address_new(host.c_str(), 443);
    GIOStream* tls = g_tls_client_connection_new(G_IO_STREAM(connection), identity, &failure);
    if (tls == nullptr) {
      error = "TLS: " + takeMessage(failure);
    } else {
      g_tls_connection_set_database(G_TLS_CONNECTION(tls), database);
      // Without an accept-certificate handler, a certificate that does not
      // chain to the CA or does not name the host fails the handshake.
      if (g_tls_connection_handshake(G_TLS_CONNECTION(tls), nullptr, &failure)) {
        // The stream owns the peer certificate, so it gets its own reference before the stream is
        // freed below.
        certificate = g_tls_connection_get_peer_certificate(G_TLS_CONNECTION(tls));
        if (certificate != nullptr) g_object_ref(certificate);
      } else {
        error = "TLS handshake as " + host + ": " + takeMessage(failure);
      }
      // This connection only fetched the certificate; it is closed on both paths, and the tunnel
      // uses a fresh one.
      g_io_stream_close(tls, nullptr, nullptr);
      g_object_unref(tls);
    }
    g_object_unref(identity);
    g_object_unref(connection);
  }
  g_object_unref(database);
  return certificate;
}

// Carries the upstream connection to onWroteAnswer; the pointer is cleared once handed on, so
// freeTunnel only releases one that was never used.
struct Tunnel {
  GSocketConnection* upstream = nullptr;
};

// A CONNECT whose answer waits until the web view's network process holds
// the certificate allowed for the host.
struct PendingConnect {
  // Holds one reference to the message and one to the upstream; onAllowedBarrier passes the
  // upstream on to the tunnel.
  SoupServerMessage* message = nullptr;  // referenced
  GSocketConnection* upstream = nullptr;
};

void onSpliced(GObject*, GAsyncResult* result, gpointer data) {
  // The splice's own error result is not used; the flags close both streams when it ends, and the
  // stolen page stream's reference is dropped here.
  g_io_stream_splice_finish(result, nullptr);
  g_object_unref(G_OBJECT(data));  // the page's side of the tunnel
}

// After the 200 answer went out, the connection becomes the tunnel.
void onWroteAnswer(SoupServerMessage* message, gpointer data) {
  auto* tunnel = static_cast<Tunnel*>(data);
  // std::exchange hands the upstream off at most once: if "wrote-body" fires again, the pointer is
  // already null and the handler returns.
  GSocketConnection* upstream = std::exchange(tunnel->upstream, nullptr);
  if (upstream == nullptr) return;
  // Stealing takes the connection from libsoup; when no stream comes back, the upstream is
  // released and nothing is tunnelled.
  GIOStream* page = soup_server_message_steal_connection(message);
  if (page == nullptr) {
    g_object_unref(upstream);
    return;
  }
  g_io_stream_splice_async(
      page, G_IO_STREAM(upstream),
      static_cast<GIOStreamSpliceFlags>(G_IO_STREAM_SPLICE_CLOSE_STREAM1 | G_IO_STREAM_SPLICE_CLOSE_STREAM2),
      G_PRIORITY_DEFAULT, nullptr, onSpliced, page);
  g_object_unref(upstream);  // the splice holds its own reference
}

// Runs as the signal's destroy notify, so it frees the Tunnel, and any upstream never used, when
// the handler goes with the message.
void freeTunnel(gpointer data, GClosure*) {
  auto* tunnel = static_cast<Tunnel*>(data);
  if (tunnel->upstream != nullptr) g_object_unref(tunnel->upstream);
  delete tunnel;
}

void answerConnect(SoupServerMessage* message, GSocketConnection* upstream) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  // The handler is connected before the unpause, so the 200 cannot be written before it is there;
  // the Tunnel takes over the upstream reference.
  g_signal_connect_data(message, "wrote-body", G_CALLBACK(onWroteAnswer), new Tunnel{upstream}, freeTunnel,
                        GConnectFlags{});
  soup_server_message_unpause(message);
}

void onAllowedBarrier(GObject* manager, GAsyncResult* result, gpointer data) {
  // unique_ptr frees the PendingConnect on return; its upstream reference moves to answerConnect
  // and its message reference is dropped at the end.
  std::unique_ptr<PendingConnect> pending(static_cast<PendingConnect*>(data));
  // Only the answer's arrival matters, not the data it lists.
  GList* listed = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
  // A failed fetch leaves `listed` null, which g_list_free_full accepts, so the CONNECT is
  // answered either way.
  g_list_free_full(listed, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
  answerConnect(pending->message, pending->upstream);
  g_object_unref(pending->message);
}

void onRequest(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
  auto* state = static_cast<DevWebForwarder::State*>(data);
  if (soup_server_message_get_method(message) != SOUP_METHOD_CONNECT) {
    // Anything but CONNECT gets 405.
    reply(message, SOUP_STATUS_METHOD_NOT_ALLOWED, "only CONNECT");
    return;
  }
  GUri* target = soup_server_message_get_uri(message);
  const char* host = target != nullptr ? g_uri_get_host(target) : nullptr;
  int port = target != nullptr ? g_uri_get_port(target) : -1;
  // A URI without a port gives -1 and fails the range check; a host and port that devWebRouteFor
  // does not map also end in 403 "no route".
  auto loopbackPort = host != nullptr && port > 0 && port <= 65535
                          ? devWebRouteFor(state->routes, host, static_cast<uint16_t>(port))
                          : std::nullopt;
  if (!loopbackPort) {
    reply(message, SOUP_STATUS_FORBIDDEN, "no route");
    return;
  }
  std::string name = host;
  std::string error;
  // The certificate is checked before anything is allowed in the web context, so a failing
  // emulator gets 502 and leaves the context untouched.
  GTlsCertificate* certificate = verifiedCertificate(*state, name, *loopbackPort, error);
  if (certificate == nullptr) {
    state->log("dev web forwarder: " + name + ": " + error);
    reply(message, SOUP_STATUS_BAD_GATEWAY, error);
    return;
  }
  // Only this verified certificate, and only for this one host name.
  webkit_web_context_allow_tls_certificate_for_host(state->context, certificate, name.c_str());
  g_object_unref(certificate);
  // A second connection for the tunnel itself; if it fails, the allowance made above stays in
  // place.
  GSocketConnection* upstream = connectLoopback(*loopbackPort, error);
  if (upstream == nullptr) {
    reply(message, SOUP_STATUS_BAD_GATEWAY, error);
    return;
  }
  // The allowance travels to the network process as a message of its own,
  // while the tunnel's TLS handshake would start as soon as the 200 reached
  // it: a handshake that wins that race fails, and the frame stays empty.
  // The network process handles its messages in order, so once it answered
  // a data request sent after the allowance, the allowance is in place.
  soup_server_message_pause(message);
  // The extra message reference keeps it alive while paused; PendingConnect owns it until
  // onAllowedBarrier.
  auto* pending = new PendingConnect{SOUP_SERVER_MESSAGE(g_object_ref(message)), upstream};
  // The HSTS cache is only a data kind to ask for; its answer serves as the barrier described
  // above.
  webkit_website_data_manager_fetch(webkit_web_context_get_website_data_manager(state->context),
                                    WEBKIT_WEBSITE_DATA_HSTS_CACHE, nullptr, onAllowedBarrier, pending);
}

gboolean onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  auto* state = static_cast<DevWebForwarder::State*>(data);
  // Returning TRUE stops any other incoming handler from also taking the connection.
  serveSameUserConnection(state->server, connection, "dev web forwarder", state->log);
  return TRUE;
}

}  // namespace

DevWebForwarder::DevWebForwarder(std::unique_ptr<State> state) : state_(std::move(state)) {}

// No new connections are accepted and onIncoming is disconnected before the service goes, so no
// callback can reach the State after it is freed; soup_server_disconnect then drops the server's
// connections before its last reference.
DevWebForwarder::~DevWebForwarder() {
  g_socket_service_stop(state_->service);
  g_socket_listener_close(G_SOCKET_LISTENER(state_->service));
  g_signal_handlers_disconnect_by_data(state_->service, state_.get());
  g_object_unref(state_->service);
  soup_server_disconnect(state_->server);
  g_object_unref(state_->server);
}

Result<std::unique_ptr<DevWebForwarder>> DevWebForwarder::start(std::vector<DevWebRoute> routes, std::string caFile,
                                                                WebKitWebContext* context, Log log) {
  // An empty CA path is refused before any socket exists.
  if (caFile.empty()) return Error("dev web forwarder: no CA file to trust");
  auto state = std::make_unique<State>();
  state->routes = std::move(routes);
  state->caFile = std::move(caFile);
  state->context = context;
  // A null log becomes a no-op, so callbacks can call it without checking.
  state->log = log ? std::move(log) : [](const std::string&) {};
  state->server = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, nullptr));
  soup_server_add_handler(state->server, nullptr, onRequest, state.get(), nullptr);
  state->service = g_socket_service_new();
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the kernel pick a free port; `bound` receives the address actually bound.
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  g_object_unref(loopback);
  GSocketAddress* bound = nullptr;
  GError* failure = nullptr;
  bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(state->service), address, G_SOCKET_TYPE_STREAM,
                                                 G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &failure);
  g_object_unref(address);
  // The forwarder is built before the listen result is checked, so on failure its destructor still
  // frees the server and service.
  std::unique_ptr<DevWebForwarder> forwarder(new DevWebForwarder(std::move(state)));
  State& own = *forwarder->state_;
  if (!listening) return Error("dev web forwarder: listen: " + takeMessage(failure));
  own.port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  // &own is the heap State, whose address stays fixed for the forwarder's life.
  g_signal_connect(own.service, "incoming", G_CALLBACK(onIncoming), &own);
  g_socket_service_start(own.service);
  return forwarder;
}

std::string DevWebForwarder::proxyUri() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

void useDevWebForwarder(WebKitWebContext* context, const DevWebForwarder& forwarder) {
  WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(forwarder.proxyUri().c_str(), nullptr);
  // CUSTOM mode with no ignore list sends every host through the forwarder, which answers 403 to
  // any host without a route.
  webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                         WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
  webkit_network_proxy_settings_free(proxy);
}

}  // namespace talvo::shell
