// What every request operation tells the services about the launcher, the
// installation and the user: the standard request headers.
//
// The installation's identity (install UUID, device hash) lives in the
// current configuration. The operations read it through one process-wide
// source that start-up installs (useConfigIdentity); until then, and in tests
// that install their own, the identity is whatever the source says.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "service/http_exchange.h"

namespace talvo {
class ConfigStore;
}

namespace talvo::service {

struct InstallationIdentity {
  std::string installUUID;  // empty: not known yet
  std::string deviceHash;   // empty: not known yet (first run)
};

using IdentitySource = std::function<InstallationIdentity()>;

// Installs the source. Any thread; the source itself must be callable from
// any thread and must not send requests.
void setIdentitySource(IdentitySource source);
// Reads the install UUID and device hash of `store`'s current configuration
// on every request. The store must outlive the process's requests.
void useConfigIdentity(const ConfigStore& store);
// The identity from the installed source; empty without one.
InstallationIdentity currentIdentity();

// A device hash the launcher will keep and send: 1 to 128 bytes, each a
// visible ASCII character (0x21 to 0x7E). The value comes from the services
// and rides on every later request as a header, so a stray CR or LF in it
// would break every request for good. Pure.
inline constexpr size_t kMaxDeviceHash = 128;
bool isSendableDeviceHash(std::string_view hash);

inline constexpr std::string_view kAcceptJson = "application/json";
inline constexpr std::string_view kAcceptRaw = "application/octet-stream, image/png, */*";

// The headers of a request operation: "Content-Type" when it sends a JSON
// body, "Accept", the client user agent, "X-Device-Hash" (only a sendable
// one) and "X-Install-UUID" when known, "Authorization" when `token` is not empty. Pure.
Headers standardRequestHeaders(std::string_view accept, bool jsonBody, const InstallationIdentity& identity,
                               const std::string& token);

}  // namespace talvo::service
