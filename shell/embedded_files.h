// Files compiled into the binary as a GResource bundle, served to the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/http.h"

typedef struct _GResource GResource;

namespace talvo::shell {

class EmbeddedFiles {
 public:
  // `resource` stays owned by the caller (generated bundles are static);
  // `root` is the bundle path that holds the files, such as "/talvo/frontend".
  EmbeddedFiles(GResource* resource, std::string root);

  // The bytes of a file by its path relative to the root ("css/base.css").
  // Paths that try to leave the root are never found.
  std::optional<std::string> read(std::string_view relativePath) const;

  // Answers GET and HEAD for a file that exists ("/" means "/index.html");
  // nothing when no embedded file answers the request.
  std::optional<HttpResponse> serve(const HttpRequest& request) const;

 private:
  GResource* resource_;
  std::string root_;
};

// The content type for a file name, by its extension.
std::string contentTypeFor(std::string_view fileName);

// Percent-decodes a URL path and checks that it names a file inside the root:
// no empty, "." or ".." segment and no NUL byte. Returns the path without its
// leading "/", or nothing when it is unsafe.
std::optional<std::string> safeRelativePath(std::string_view urlPath);

}  // namespace talvo::shell
