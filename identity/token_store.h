// The interface of a secret store holding one item: the sign-in token, or the
// Spotify token pair. The configuration store depends on this interface only;
// the Secret Service implementation lives in credential_store.h.
#pragma once

#include <string>

#include "base/result.h"

namespace talvo {

class LauncherTokenStore {
 public:
  virtual ~LauncherTokenStore() = default;
  // Removes the item; removing an item that isn't there succeeds.
  virtual Status Delete() = 0;
  // The stored secret, or an empty string when nothing is stored.
  virtual Result<std::string> Load() = 0;
  // Stores the secret, replacing any earlier one.
  virtual Status Save(const std::string& secret) = 0;
};

}  // namespace talvo
