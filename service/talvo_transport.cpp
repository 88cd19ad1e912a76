/*
 * Makes each request recognisable as the launcher's before the shared transport sends it.
 * talvoClientHeaders decides from the caller's headers whether a modified copy is needed.
 * RoundTrip sends either the request's own headers or that copy, and talvoTransport holds the one
 * wrapper over the shared transport.
 */
#include "service/talvo_transport.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "app/config/version.h"

namespace talvo::service {
namespace {

// Only the text side is lower-cased; the word is already lower case, so "TALVO-Test" and "MyTalvo"
// both match.
bool containsProductWord(std::string_view text) {
  constexpr std::string_view kWord = "talvo";
  auto it = std::search(text.begin(), text.end(), kWord.begin(), kWord.end(),
                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return it != text.end();
}

}  // namespace

std::string clientUserAgent() { return std::string("Talvo-Launcher-Next/") + kLauncherVersion; }

std::optional<Headers> talvoClientHeaders(const Headers& headers) {
  bool namesProduct = containsProductWord(headers.get("User-Agent").value_or(""));
  // When both are present nothing is returned, so the common case costs no header copy.
  if (namesProduct && headers.get("X-Talvo-Client-Release") == "1") return std::nullopt;
  Headers copy = headers;
  // A caller's own agent that names the product, such as "Talvo-Test/1", is kept; any other agent
  // is replaced.
  if (!namesProduct) copy.set("User-Agent", clientUserAgent());
  copy.set("X-Talvo-Client-Release", "1");
  return copy;
}

Result<HttpResponse> talvoUserAgentTransport::RoundTrip(const HttpRequest& request) const {
  std::optional<Headers> headers = talvoClientHeaders(request.headers);
  if (!headers) return base.send(request);
  // The body is only read, so the copy needs its own headers and nothing else.
  return base.send(request, *headers);
}

const talvoUserAgentTransport& talvoTransport() {
  // A function-local static is built exactly once, even with callers on several threads.
  static const talvoUserAgentTransport wrapper{sharedTransport()};
  return wrapper;
}

}  // namespace talvo::service
