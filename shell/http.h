// The small HTTP-style interface shared by everything that answers the page's
// own origin: the embedded files, the fallback handler and the middleware.
// Handlers are plain functions of a request, so each can be tested without a
// web view.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvo::shell {

// Header names keep the case they were set with; lookups ignore case.
class Headers {
 public:
  std::optional<std::string> get(std::string_view name) const;
  // Replaces every header of that name with one of the given value.
  void set(std::string_view name, std::string_view value);
  void add(std::string_view name, std::string_view value);
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

struct HttpRequest {
  std::string method = "GET";
  std::string path = "/";  // always begins with "/", percent-decoding not applied
  std::string query;       // without the "?"
  Headers headers;
};

struct HttpResponse {
  int status = 200;
  Headers headers;
  std::string body;
};

// Handlers may run on any worker thread and must be safe to call concurrently.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
// A middleware wraps the handler it is given and returns the wrapped handler.
using Middleware = std::function<HttpHandler(HttpHandler)>;

HttpResponse textResponse(int status, std::string_view text);

}  // namespace talvo::shell
