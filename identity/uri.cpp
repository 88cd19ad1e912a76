#include "identity/uri.h"

#include <glib.h>

#include <memory>

namespace talvo::identity {
namespace {

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GFree {
  void operator()(char* text) const { g_free(text); }
};

std::string orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

namespace {

Result<ParsedUri> parseOnce(const std::string& text) {
  GError* rawError = nullptr;
  // Parts stay encoded as given, so the normalised form changes nothing but
  // the scheme's case and a default port.
  std::unique_ptr<GUri, UriUnref> uri(
      g_uri_parse(text.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), &rawError));
  std::unique_ptr<GError, ErrorFree> error(rawError);
  if (!uri) return Error(error ? error->message : "invalid URI");
  // The parser removes dot segments, so "x:/.//p" becomes the path "//p"
  // without a host: no URI can be written that way, and GLib would warn and
  // write nothing. Such a URI has no form we could pass on.
  const char* path = g_uri_get_path(uri.get());
  if (g_uri_get_host(uri.get()) == nullptr && path[0] == '/' && path[1] == '/') {
    return Error("invalid URI: a path that begins with \"//\" needs a host");
  }
  ParsedUri parsed;
  parsed.scheme = orEmpty(g_uri_get_scheme(uri.get()));
  parsed.host = orEmpty(g_uri_get_host(uri.get()));
  if (const char* query = g_uri_get_query(uri.get())) parsed.query = query;
  std::unique_ptr<char, GFree> written(g_uri_to_string(uri.get()));
  parsed.normalized = orEmpty(written.get());
  return parsed;
}

}  // namespace

Result<ParsedUri> parseUri(const std::string& text) {
  Result<ParsedUri> parsed = parseOnce(text);
  if (!parsed) return parsed;
  // The parser decodes the host, and writes it out as it is: an encoded "@",
  // ":" or "%" in a host comes back as another URI ("a%40b" is the host
  // "a@b", written "a@b", read as user "a" at host "b"). Whoever we pass the
  // written form on to must see the URI we saw, so a URI whose written form
  // reads differently is refused.
  Result<ParsedUri> again = parseOnce(parsed->normalized);
  if (!again || again->scheme != parsed->scheme || again->host != parsed->host || again->query != parsed->query) {
    return Error("invalid URI: its host does not survive being written out");
  }
  return parsed;
}

Result<std::optional<std::string>> firstQueryValue(const std::string& query, const std::string& name) {
  GUriParamsIter iter;
  g_uri_params_iter_init(&iter, query.c_str(), -1, "&", G_URI_PARAMS_WWW_FORM);
  while (true) {
    char* rawKey = nullptr;
    char* rawValue = nullptr;
    GError* rawError = nullptr;
    gboolean more = g_uri_params_iter_next(&iter, &rawKey, &rawValue, &rawError);
    std::unique_ptr<char, GFree> key(rawKey), value(rawValue);
    std::unique_ptr<GError, ErrorFree> error(rawError);
    if (error) return Error(error->message);
    if (!more) return std::optional<std::string>();
    if (key && name == key.get()) return std::optional<std::string>(orEmpty(value.get()));
  }
}

}  // namespace talvo::identity
