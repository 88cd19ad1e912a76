/*
 * Bridges WebKit custom-scheme requests to an HttpHandler. onSchemeRequest turns each request into
 * an HttpRequest, keeps the WebKit request alive with a reference and hands it to answerOnWorker,
 * whose completion finishes it with the body, status and headers. The SchemeState holding the
 * handler and main thread belongs to the registration and is deleted by WebKit's destroy notify.
 */
#include "shell/gtk/scheme_handler.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "shell/page_worker.h"

namespace talvo::shell {
namespace {

struct SchemeState {
  HttpHandler handler;
  std::shared_ptr<MainThread> mainThread;
};

HttpRequest toHttpRequest(WebKitURISchemeRequest* request) {
  HttpRequest http;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A missing method is taken as GET and a missing or empty path as "/".
  http.method = method != nullptr ? method : "GET";
  const char* path = webkit_uri_scheme_request_get_path(request);
  http.path = (path != nullptr && *path != '\0') ? path : "/";
  // G_URI_FLAGS_ENCODED keeps percent-escapes in the path and query, and that path replaces
  // WebKit's whenever the URI parses and its path is not empty.
  if (GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr)) {
    if (const char* query = g_uri_get_query(uri)) http.query = query;
    if (const char* encodedPath = g_uri_get_path(uri); encodedPath != nullptr && *encodedPath != '\0') {
      http.path = encodedPath;
    }
    g_uri_unref(uri);
  }
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) http.headers.add(name, value);
  }
  return http;
}

void finish(WebKitURISchemeRequest* request, HttpResponse response) {
  // The length is given up front, from the body that the GBytes copies.
  auto size = static_cast<gint64>(response.body.size());
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers.entries())
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  // The content type is also set on its own whenever the handler gave one.
  if (auto type = response.headers.get("Content-Type"))
    webkit_uri_scheme_response_set_content_type(answer, type->c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes ownership of the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  // Only the local references are dropped once the request has been finished.
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<SchemeState*>(data);
  HttpRequest http = toHttpRequest(request);
  // The reference keeps the request alive until the completion has finished it and drops it.
  g_object_ref(request);
  answerOnWorker(state->handler, std::move(http), state->mainThread, [request](HttpResponse response) {
    finish(request, std::move(response));
    g_object_unref(request);
  });
}

}  // namespace

void registerPageScheme(WebKitWebContext* context, const std::string& scheme, HttpHandler handler,
                        std::shared_ptr<MainThread> mainThread) {
  auto* state = new SchemeState{std::move(handler), std::move(mainThread)};
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), onSchemeRequest, state,
                                         [](gpointer data) { delete static_cast<SchemeState*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure and CORS-enabled only; the scheme is not registered as local.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace talvo::shell
