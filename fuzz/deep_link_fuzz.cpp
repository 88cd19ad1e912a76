// Deep links: "talvo:" links from the command line or the desktop, parsed by
// the URI parser, with the play token taken from their query. A parsed URI's
// scheme is lower case and its written-out form parses to the same parts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "identity/play_token.h"
#include "identity/uri.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  (void)talvo::identity::isTalvoLink(text);
  (void)talvo::identity::firstTalvoLink({"--flag", text});
  auto token = talvo::identity::playTokenFromLink(text);
  if (token && *token) FUZZ_CHECK(!(*token)->empty());

  auto parsed = talvo::identity::parseUri(text);
  if (parsed) {
    for (char c : parsed->scheme) FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    auto again = talvo::identity::parseUri(parsed->normalized);
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->scheme == parsed->scheme && again->host == parsed->host && again->query == parsed->query);
    if (parsed->query) {
      (void)talvo::identity::firstQueryValue(*parsed->query, "t");
      (void)talvo::identity::firstQueryValue(*parsed->query, "token");
    }
  }
  // The query reader on its own, on any text.
  (void)talvo::identity::firstQueryValue(text, "t");
  return 0;
}
