#include "service/request_headers.h"

#include <mutex>
#include <utility>

#include "app/config_store.h"
#include "service/talvo_transport.h"

namespace talvo::service {
namespace {

std::mutex gSourceMutex;  // guards gSource
IdentitySource gSource;

}  // namespace

void setIdentitySource(IdentitySource source) {
  std::lock_guard hold(gSourceMutex);
  gSource = std::move(source);
}

void useConfigIdentity(const ConfigStore& store) {
  setIdentitySource([&store] {
    LauncherConfig config = store.current();
    return InstallationIdentity{config.InstallUUID, config.DeviceHash};
  });
}

InstallationIdentity currentIdentity() {
  IdentitySource source;
  {
    std::lock_guard hold(gSourceMutex);
    source = gSource;
  }
  // Called outside the lock: the source takes the configuration lock.
  return source ? source() : InstallationIdentity{};
}

Headers standardRequestHeaders(std::string_view accept, bool jsonBody, const InstallationIdentity& identity,
                               const std::string& token) {
  Headers headers;
  if (jsonBody) headers.set("Content-Type", "application/json");
  headers.set("Accept", accept);
  headers.set("User-Agent", clientUserAgent());
  if (!identity.deviceHash.empty()) headers.set("X-Device-Hash", identity.deviceHash);
  if (!identity.installUUID.empty()) headers.set("X-Install-UUID", identity.installUUID);
  if (!token.empty()) headers.set("Authorization", "Bearer " + token);
  return headers;
}

}  // namespace talvo::service
