/*
 * Holds the process-wide identity source behind a mutex and builds the standard request headers
 * from it. useConfigIdentity installs a source that reads the store's current configuration on
 * each call. currentIdentity copies the source under the lock and runs it afterwards.
 * standardRequestHeaders turns an identity, an accept type and a token into headers, leaving out
 * whatever is unknown or unsendable.
 */
#include "service/request_headers.h"

#include <mutex>
#include <utility>

#include "app/config/config_store.h"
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
  // The configuration is read anew on each request, so a device hash stored after the first run is
  // sent from the next request on.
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

// Example: a 64-character hex hash passes; an empty hash, one of 129 bytes, or one holding a space
// (0x20) or a CR (0x0D) fails.
bool isSendableDeviceHash(std::string_view hash) {
  if (hash.empty() || hash.size() > kMaxDeviceHash) return false;
  for (char c : hash) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

Headers standardRequestHeaders(std::string_view accept, bool jsonBody, const InstallationIdentity& identity,
                               const std::string& token) {
  Headers headers;
  // Content-Type goes only with a body, so GETs and getRaw send none.
  if (jsonBody) headers.set("Content-Type", "application/json");
  headers.set("Accept", accept);
  headers.set("User-Agent", clientUserAgent());
  // A hand-edited configuration file could still hold a bad one.
  if (isSendableDeviceHash(identity.deviceHash)) headers.set("X-Device-Hash", identity.deviceHash);
  if (!identity.installUUID.empty()) headers.set("X-Install-UUID", identity.installUUID);
  if (!token.empty()) headers.set("Authorization", "Bearer " + token);
  return headers;
}

}  // namespace talvo::service
