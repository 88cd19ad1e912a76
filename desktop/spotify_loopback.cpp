#include "desktop/spotify_loopback.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "shell/soup_peer.h"

namespace talvo::desktop {

struct SpotifyLoopback::State {
  Options options;
  Handler handler;
  Log log;
  GMainContext* context = nullptr;  // the listener thread's own
  GMainLoop* loop = nullptr;
  SoupServer* server = nullptr;
  GSocketService* service = nullptr;
  // The port actually bound, read from other threads through port().
  std::atomic<uint16_t> port{0};
  // Set by run() on its way out, or by start() when no thread could be made.
  std::atomic<bool> ended{false};
  bool served = false;  // listener thread only
  std::thread thread;
};

namespace {

// Returns the message and frees the GError; null gives "unknown error".
std::string takeMessage(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// G_SOURCE_REMOVE makes each timeout fire once.
gboolean quitLoop(gpointer data) {
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_REMOVE;
}

void addTimeout(GMainContext* context, GMainLoop* loop, std::chrono::milliseconds after) {
  GSource* source = g_timeout_source_new(static_cast<guint>(after.count()));
  // The source holds its own loop reference, dropped when the source is destroyed, so a pending
  // timeout never refers to a freed loop.
  g_source_set_callback(source, quitLoop, g_main_loop_ref(loop), reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
  g_source_attach(source, context);
  g_source_unref(source);
}

void onRequest(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* state = static_cast<SpotifyLoopback::State*>(data);
  // Anything but a GET on the exact callback path gets a 404 with an 18-byte fixed body and never
  // reaches the handler.
  if (soup_server_message_get_method(message) != SOUP_METHOD_GET || state->options.path != path) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "404 page not found", 18);
    return;
  }
  GUri* uri = soup_server_message_get_uri(message);
  const char* query = uri != nullptr ? g_uri_get_query(uri) : nullptr;
  shell::HttpResponse answer = state->handler(query != nullptr ? query : "");
  soup_server_message_set_status(message, static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  // Taken first so set_response gets the handler's type, or plain UTF-8 text when none was given.
  std::string type = answer.headers.get("Content-Type").value_or("text/plain; charset=utf-8");
  for (const auto& [name, value] : answer.headers.entries()) {
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  soup_server_message_set_response(message, type.c_str(), SOUP_MEMORY_COPY, answer.body.data(), answer.body.size());
  // The first answer ends the sign-in; the listener stays just long enough
  // for the browser to get the page.
  if (!state->served) {
    state->served = true;
    addTimeout(state->context, state->loop, state->options.linger);
  }
}

gboolean onIncoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  auto* state = static_cast<SpotifyLoopback::State*>(data);
  // Returning TRUE marks the connection as handled for GSocketService.
  shell::serveSameUserConnection(state->server, connection, "spotify loopback listener", state->log);
  return TRUE;
}

// Binds and starts serving on the calling thread's default context.
Status listen(SpotifyLoopback::State& state) {
  state.server = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, nullptr));
  // The handler and signal get &state, so the State must stay at one address; it lives behind a
  // unique_ptr for the listener's life.
  soup_server_add_handler(state.server, nullptr, onRequest, &state, nullptr);
  state.service = g_socket_service_new();
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // IPv4 loopback only; with port 0 the system chooses, and bound reports the port actually taken.
  GSocketAddress* address = g_inet_socket_address_new(loopback, state.options.port);
  g_object_unref(loopback);
  GSocketAddress* bound = nullptr;
  GError* failure = nullptr;
  bool listening = g_socket_listener_add_address(G_SOCKET_LISTENER(state.service), address, G_SOCKET_TYPE_STREAM,
                                                 G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &failure);
  g_object_unref(address);
  if (!listening) {
    return Error("listen on 127.0.0.1:" + std::to_string(state.options.port) + ": " + takeMessage(failure));
  }
  state.port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
  g_object_unref(bound);
  g_signal_connect(state.service, "incoming", G_CALLBACK(onIncoming), &state);
  g_socket_service_start(state.service);
  return okStatus();
}

void closeDown(SpotifyLoopback::State& state) {
  if (state.service != nullptr) {
    g_socket_service_stop(state.service);
    g_socket_listener_close(G_SOCKET_LISTENER(state.service));
    // Disconnecting by &state keeps "incoming" from reaching a State that is being torn down.
    g_signal_handlers_disconnect_by_data(state.service, &state);
    g_object_unref(state.service);
    state.service = nullptr;
  }
  if (state.server != nullptr) {
    soup_server_disconnect(state.server);
    g_object_unref(state.server);
    state.server = nullptr;
  }
}

void run(SpotifyLoopback::State& state, std::promise<Status> started) {
  // Pushed first so the socket service and server attach their sources to this thread's context,
  // not the process default.
  g_main_context_push_thread_default(state.context);
  Status listening = listen(state);
  bool ok = listening.ok();
  // The lifetime timeout bounds how long an unused listener keeps the port.
  if (ok) addTimeout(state.context, state.loop, state.options.lifetime);
  // Set before the loop runs, so start() returns as soon as listening has succeeded or failed.
  started.set_value(std::move(listening));
  if (ok) g_main_loop_run(state.loop);
  closeDown(state);
  // Let the sources of closed connections finish while the context is ours.
  while (g_main_context_iteration(state.context, FALSE)) {
  }
  g_main_context_pop_thread_default(state.context);
  // Set last, after every GLib object of the listener is gone.
  state.ended = true;
}

}  // namespace

Result<std::unique_ptr<SpotifyLoopback>> SpotifyLoopback::start(Options options, Handler handler, Log log) {
  auto state = std::make_unique<State>();
  state->options = std::move(options);
  state->handler = std::move(handler);
  // A missing log becomes a no-op, so the callbacks never check it.
  state->log = log ? std::move(log) : [](const std::string&) {};
  state->context = g_main_context_new();
  state->loop = g_main_loop_new(state->context, FALSE);
  std::promise<Status> started;
  std::future<Status> result = started.get_future();
  State* raw = state.get();
  // The owner exists before the thread starts, so each early return below runs its destructor,
  // which joins any thread started.
  std::unique_ptr<SpotifyLoopback> listener(new SpotifyLoopback(std::move(state)));
  try {
    raw->thread = std::thread([raw, promise = std::move(started)]() mutable { run(*raw, std::move(promise)); });
  } catch (const std::system_error& refused) {
    // No thread will run, so ended is set here instead of by run().
    raw->ended = true;
    return Error(std::string("cannot start a task: ") + refused.what());
  }
  // Blocks until run() has tried to bind; on failure the returned error destroys listener, whose
  // destructor joins the finishing thread.
  Status listening = result.get();
  if (!listening) return listening.error();
  return listener;
}

SpotifyLoopback::SpotifyLoopback(std::unique_ptr<State> state) : state_(std::move(state)) {}

SpotifyLoopback::~SpotifyLoopback() {
  // Posts quitLoop to the listener's context, then waits for run() to finish before the loop and
  // context are released.
  g_main_context_invoke(state_->context, quitLoop, state_->loop);
  if (state_->thread.joinable()) state_->thread.join();
  g_main_loop_unref(state_->loop);
  g_main_context_unref(state_->context);
}

uint16_t SpotifyLoopback::port() const { return state_->port; }

bool SpotifyLoopback::ended() const { return state_->ended; }

}  // namespace talvo::desktop
