// The launcher document: the services' JSON that says what client is current,
// whether there is maintenance, and where the signed release metadata lives.
// Decoded both ways the launcher reads it, turned into the page's records, and
// checked for signed release metadata (with a trust that names no host, so
// nothing is ever fetched). A decoded document must survive its own encoding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "install/release_fetch.h"
#include "service/json_decode.h"
#include "service/launcher_document.h"
#include "service/launcher_status.h"

namespace {

using talvo::Result;
using talvo::service::launcherPayload;
using talvo::service::LauncherPayloadFull;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Result<LauncherPayloadFull> full = talvo::service::decodeJSON<LauncherPayloadFull>(bytes);
  Result<launcherPayload> strict = talvo::service::decodeJSON<launcherPayload>(bytes);

  if (full) {
    auto again = talvo::service::decodeJSON<LauncherPayloadFull>(talvo::Json(*full).dump());
    FUZZ_CHECK(again && *again == *full);
  }
  if (strict) {
    auto again = talvo::service::decodeJSON<launcherPayload>(talvo::Json(*strict).dump());
    FUZZ_CHECK(again && *again == *strict);
  }

  talvo::service::LauncherDocumentSource source{
      [&] { return full; },
      [&] { return strict; },
      [] {},
  };
  talvo::service::LauncherStatus status = talvo::service::getLauncherStatus(source);
  (void)talvo::Json(status).dump();
  if (auto update = talvo::service::checkForUpdate(source)) (void)talvo::Json(*update).dump();

  if (full) {
    talvo::install::ReleaseTrust nowhere{"talvo-release-20250101-0123456789ab", "", ""};
    FUZZ_CHECK(!talvo::install::fetchTrustedDesktopRelease(&*full, nowhere));
  }
  return 0;
}
