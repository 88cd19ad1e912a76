// A session state of its own against the services emulator: a temporary
// home, in-memory credential items and the configuration and session that
// use them, with the emulator's recorded requests at hand.
#pragma once

#include <string>
#include <vector>

#include "identity/session_state.h"
#include "tests/integration/service/emulator_control.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::identity::testing {

class SessionEmulatorTest : public talvo::testing::EmulatorTest {
 protected:
  // The recorded requests to `path` (method and path), oldest first.
  std::vector<Json> requestsTo(const std::string& path) {
    std::vector<Json> found;
    for (const Json& request : emulator.requests()) {
      if (request["path"] == path) found.push_back(request);
    }
    return found;
  }

  talvo::testing::TempHome home;
  talvo::testing::FakeTokenStore tokenItem;
  talvo::testing::FakeTokenStore spotifyItem;
  ConfigStore config{tokenItem, spotifyItem};
  SessionState session{config};
};

}  // namespace talvo::identity::testing
