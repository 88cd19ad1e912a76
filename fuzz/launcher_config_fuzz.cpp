// config.json: the launcher's settings file, which any program of the user
// (or a damaged disk) may have written. Decoding never fails; what it gives
// must encode without the secrets, and the file a save writes must read back
// to the record that was saved (after one save has settled the defaults).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/config/launcher_config.h"
#include "base/json.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  talvo::LauncherConfigFile file = talvo::decodeLauncherConfig(bytes);
  (void)file.config.HeapMin();
  (void)file.config.HeapMax();

  std::string saved = talvo::encodeLauncherConfig(file.config);
  talvo::Json written = talvo::Json::parse(saved);
  FUZZ_CHECK(written.is_object());
  for (const char* secret : {"token", "spotify_access_token", "spotify_refresh_token"}) {
    FUZZ_CHECK(!written.contains(secret));
  }

  talvo::LauncherConfigFile reread = talvo::decodeLauncherConfig(saved);
  FUZZ_CHECK(reread.legacyToken.empty());
  std::string savedAgain = talvo::encodeLauncherConfig(reread.config);
  talvo::LauncherConfigFile settled = talvo::decodeLauncherConfig(savedAgain);
  FUZZ_CHECK(settled.config == reread.config);
  FUZZ_CHECK(talvo::encodeLauncherConfig(settled.config) == savedAgain);
  return 0;
}
