// What the launcher knows of one credential-store item, so that a save
// touches the Secret Service only when the secret really changes, and a
// lookup that failed never turns into a delete.
//
// Not thread-safe: one thread at a time per object. The configuration store
// uses its items only while it holds its keyring lock; at start-up it loads
// its two items at once, each on a thread of its own.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "identity/token_store.h"

namespace talvo {

class CredentialItemSync {
 public:
  // `item` must outlive this object.
  explicit CredentialItemSync(LauncherTokenStore& item) : item_(item) {}

  // Loads the item. On failure its content stays unknown, and the empty
  // secret that the caller falls back to is not taken as a wish to delete.
  Result<std::string> load();

  // Brings the item to `wanted` ("" means no item). Runs the tool only when
  // the item is not already known to hold `wanted`. An item is deleted when
  // it is known to hold a secret, when the secret wanted before was not
  // empty (the player signed out or disconnected), or when `forget` says the
  // player asked for it. An item whose content is unknown because its lookup
  // failed is otherwise left alone.
  Status apply(const std::string& wanted, bool forget);

 private:
  LauncherTokenStore& item_;
  std::optional<std::string> known_;  // what the item holds; empty optional: unknown
  std::string lastWanted_;            // the secret the configuration asked for last
  bool deleteOwed_ = false;           // a wanted delete failed and is still to be done
};

}  // namespace talvo
