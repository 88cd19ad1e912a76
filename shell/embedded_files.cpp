/*
 * Serves the page's files from a GResource bundle under a root prefix. serve accepts GET and HEAD,
 * maps "/" to index.html, reduces the URL path through safeRelativePath, reads the file with read
 * and labels it by extension; anything it cannot serve yields nothing rather than an error
 * response. read checks its own argument again with safeRelativePath before the lookup.
 */
#include "shell/embedded_files.h"

#include <gio/gio.h>

#include <array>
#include <utility>

namespace talvo::shell {
namespace {

// Accepts both letter cases; -1 marks a character that is not a hex digit.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

EmbeddedFiles::EmbeddedFiles(GResource* resource, std::string root) : resource_(resource), root_(std::move(root)) {}

std::optional<std::string> EmbeddedFiles::read(std::string_view relativePath) const {
  if (resource_ == nullptr) return std::nullopt;
  auto safe = safeRelativePath("/" + std::string(relativePath));
  if (!safe) return std::nullopt;
  std::string full = root_ + "/" + *safe;
  // A missing path makes this return null and read gives nothing; no error detail is requested.
  GBytes* bytes = g_resource_lookup_data(resource_, full.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The bytes are copied into the string before g_bytes_unref releases this reference.
  std::string content(data == nullptr ? "" : data, size);
  g_bytes_unref(bytes);
  return content;
}

std::optional<HttpResponse> EmbeddedFiles::serve(const HttpRequest& request) const {
  if (request.method != "GET" && request.method != "HEAD") return std::nullopt;
  std::string path = request.path == "/" ? "/index.html" : request.path;
  auto relative = safeRelativePath(path);
  if (!relative) return std::nullopt;
  auto content = read(*relative);
  if (!content) return std::nullopt;
  HttpResponse response;
  response.headers.set("Content-Type", contentTypeFor(*relative));
  response.headers.set("Cache-Control", "no-cache");
  // HEAD gets the same headers with an empty body.
  if (request.method == "GET") response.body = std::move(*content);
  return response;
}

std::string contentTypeFor(std::string_view fileName) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/vnd.microsoft.icon"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  }};
  for (const auto& [extension, type] : kTypes) {
    // The first suffix match wins and matching is case-sensitive, so "A.PNG" falls through to
    // application/octet-stream.
    if (fileName.size() >= extension.size() && fileName.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

std::optional<std::string> safeRelativePath(std::string_view urlPath) {
  if (urlPath.empty() || urlPath.front() != '/') return std::nullopt;
  std::string decoded;
  decoded.reserve(urlPath.size());
  for (size_t i = 1; i < urlPath.size(); ++i) {
    char c = urlPath[i];
    if (c == '%') {
      // A '%' needs two more characters: "/a%4" gives nothing, while "/img/%41.png" decodes to
      // "img/A.png".
      if (i + 2 >= urlPath.size()) return std::nullopt;
      int high = hexValue(urlPath[i + 1]);
      int low = hexValue(urlPath[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0' || c == '\\') return std::nullopt;
    decoded.push_back(c);
  }
  size_t start = 0;
  // Runs through size inclusive, so a trailing slash yields a final empty segment; "/" decodes to
  // empty and is refused, which is why serve swaps in index.html first.
  while (start <= decoded.size()) {
    size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    std::string_view segment(decoded.data() + start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    start = end + 1;
  }
  return decoded;
}

}  // namespace talvo::shell
