// The standard headers of the request operations, and where the
// installation's identity comes from.
#include "service/request_headers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/config/config_store.h"
#include "tests/unit/app/fake_token_store.h"

namespace talvo::service {
namespace {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

TEST(StandardRequestHeaders, Table) {
  const std::string ua = "Talvo-Launcher-Next/3.10";
  struct Case {
    const char* name;
    std::string_view accept;
    bool jsonBody;
    InstallationIdentity identity;
    std::string token;
    HeaderList expected;
  };
  // The expected lists also fix the order: Content-Type only with a JSON body, then Accept,
  // User-Agent, device hash, install UUID, and Authorization last. Each of those last three
  // appears only when its value is present and sendable.
  const std::vector<Case> cases = {
      {"first run: no device hash, no token",
       kAcceptJson,
       false,
       {"uuid-1", ""},
       "",
       {{"Accept", "application/json"}, {"User-Agent", ua}, {"X-Install-UUID", "uuid-1"}}},
      {"signed in with a JSON body",
       kAcceptJson,
       true,
       {"uuid-1", "hash-1"},
       "tok",
       {{"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"User-Agent", ua},
        {"X-Device-Hash", "hash-1"},
        {"X-Install-UUID", "uuid-1"},
        {"Authorization", "Bearer tok"}}},
      {"a device hash with a line break (a hand-edited file) is never sent",
       kAcceptJson,
       false,
       {"uuid-1", "hash\r\nX-Evil: 1"},
       "",
       {{"Accept", "application/json"}, {"User-Agent", ua}, {"X-Install-UUID", "uuid-1"}}},
      {"raw read, nothing known",
       kAcceptRaw,
       false,
       {"", ""},
       "",
       {{"Accept", "application/octet-stream, image/png, */*"}, {"User-Agent", ua}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // entries() is compared as an ordered list of pairs, so order and duplicates matter.
    EXPECT_EQ(standardRequestHeaders(c.accept, c.jsonBody, c.identity, c.token).entries(), c.expected);
  }
}

TEST(SendableDeviceHash, VisibleAsciiOfBoundedLength) {
  struct Case {
    std::string hash;
    bool sendable;
  };
  // Sendable means 1 to 128 bytes, each a visible ASCII character from '!' to '~'. Space, tab,
  // line breaks, NUL, DEL and UTF-8 bytes such as those of "é" are refused.
  const std::vector<Case> cases = {
      {"dev_0123abcd", true},
      {"!", true},
      {"~", true},
      {std::string(128, 'a'), true},
      {"", false},
      {std::string(129, 'a'), false},
      {"abc\r\nX-Evil: 1", false},
      {"abc\n", false},
      {"has space", false},
      {"tab\there", false},
      {std::string("nul\0x", 5), false},
      {"\x7f", false},
      {"caf\xc3\xa9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hash);
    EXPECT_EQ(isSendableDeviceHash(c.hash), c.sendable);
  }
}

TEST(IdentitySource, FollowsTheCurrentConfiguration) {
  testing::FakeTokenStore tokenItem, spotifyItem;
  ConfigStore store(tokenItem, spotifyItem);
  // Binds currentIdentity to this store, so later updates show up without binding again.
  useConfigIdentity(store);
  store.update([](LauncherConfig& config) { config.InstallUUID = "uuid-2"; });
  InstallationIdentity identity = currentIdentity();
  EXPECT_EQ(identity.installUUID, "uuid-2");
  // Until a device hash is configured, it reads as empty.
  EXPECT_EQ(identity.deviceHash, "");
  store.update([](LauncherConfig& config) { config.DeviceHash = "hash-2"; });
  EXPECT_EQ(currentIdentity().deviceHash, "hash-2");
  // Clearing the identity source makes currentIdentity give empty values.
  setIdentitySource(nullptr);
  EXPECT_EQ(currentIdentity().installUUID, "");
}

}  // namespace
}  // namespace talvo::service
