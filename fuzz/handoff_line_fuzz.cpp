// Hand-off lines: what a local process sends the running launcher (a
// "talvo:" link or "wake"). Read by the launcher's own reader from a socket,
// classified, and a link's play token taken out. A line read must be shorter
// than the bound and hold no line feed; only a "talvo:" link is a link.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "fuzz/fuzz_support.h"
#include "identity/handoff_connection.h"
#include "identity/play_token.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > talvo::fuzz::kMaxSocketBytes) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  talvo::fuzz::FedSocket socket(bytes);

  auto line = talvo::identity::readHandoffLine(socket.fd(), talvo::identity::kHandoffReadDeadline,
                                               talvo::identity::kMaxHandoffLine);
  size_t newline = bytes.find('\n');
  FUZZ_CHECK(static_cast<bool>(line) ==
             (newline != std::string_view::npos && newline < talvo::identity::kMaxHandoffLine));
  if (!line) return 0;
  FUZZ_CHECK(*line == bytes.substr(0, newline));

  std::string text(talvo::trimSpace(*line));
  talvo::identity::HandoffKind kind = talvo::identity::classifyHandoffLine(text);
  FUZZ_CHECK((kind == talvo::identity::HandoffKind::Link) == talvo::identity::isTalvoLink(text));
  if (kind == talvo::identity::HandoffKind::Link) {
    auto token = talvo::identity::playTokenFromLink(text);
    if (token && *token) FUZZ_CHECK(!(*token)->empty());
  }
  return 0;
}
