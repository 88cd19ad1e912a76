/*
 * Keeps one process-wide gate, which lets the auth:required event through once for each distinct
 * token.
 */
#include "service/auth_gate.h"

#include <openssl/sha.h>

#include "base/json.h"
#include "shell/process_context.h"
#include "shell/shell_context.h"

namespace talvo::service {

bool AuthRequiredGate::admit(std::string_view token) {
  std::array<unsigned char, 32> digest{};
  // Hashing happens before the lock, so only the 32-byte compare and store are serialised.
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest.data());
  std::lock_guard hold(mutex_);
  if (recorded_ && digest == digest_) return false;
  digest_ = digest;
  recorded_ = true;
  return true;
}

AuthRequiredGate& authRequiredGate() {
  static AuthRequiredGate gate;
  return gate;
}

void emitLauncherAuthenticationRequired(std::string_view token) {
  shell::ShellContext* context = shell::processContext();
  if (context == nullptr) return;
  // The context check comes first, so a token that arrives before start-up is not recorded and can
  // still raise the event later.
  if (!authRequiredGate().admit(token)) return;
  context->emit("auth:required", nullptr);
}

}  // namespace talvo::service
