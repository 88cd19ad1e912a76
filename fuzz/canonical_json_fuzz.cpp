// Canonical JSON: the form a signed release document must have byte for byte.
// Any bytes in; the canonical text must be a fixed point of the encoder and
// plain JSON, and a string of any bytes must come back through the decoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/json_string.h"
#include "fuzz/fuzz_support.h"
#include "install/canonical_json.h"

namespace {

bool isValidUtf8(std::string_view text) {
  try {
    (void)talvo::Json(std::string(text)).dump();
    return true;
  } catch (const talvo::Json::exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  talvo::Result<std::string> canonical = talvo::install::canonicalJSON(bytes);
  if (canonical) {
    FUZZ_CHECK(!canonical->empty() && canonical->back() == '\n');
    FUZZ_CHECK(talvo::Json::accept(*canonical));
    talvo::Result<std::string> again = talvo::install::canonicalJSON(*canonical);
    FUZZ_CHECK(again && *again == *canonical);
  }

  // Any bytes as a string: always a JSON string; valid UTF-8 stands unchanged
  // (so the canonical form of that string is the string itself).
  std::string quoted;
  talvo::appendJsonString(quoted, bytes);
  FUZZ_CHECK(talvo::Json::accept(quoted));
  talvo::Json decoded = talvo::Json::parse(quoted);
  FUZZ_CHECK(decoded.is_string());
  if (isValidUtf8(bytes)) {
    FUZZ_CHECK(decoded.get<std::string>() == bytes);
    talvo::Result<std::string> same = talvo::install::canonicalJSON(quoted);
    FUZZ_CHECK(same && *same == quoted + "\n");
  }
  return 0;
}
