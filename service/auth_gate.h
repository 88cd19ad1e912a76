// The auth-required gate: the page is sent "auth:required" once per expired
// token, however many requests fail with it at the same time. A new sign-in
// brings a new token, which arms the gate again.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace talvo::service {

class AuthRequiredGate {
 public:
  // True when `token` differs from the last token admitted (or none was);
  // that token becomes the last one. Only its SHA-256 digest is kept, never
  // the token. Any thread; the lock is held only to compare and record.
  bool admit(std::string_view token);

 private:
  std::mutex mutex_;  // guards recorded_ and digest_
  bool recorded_ = false;
  std::array<unsigned char, 32> digest_{};
};

// The process-wide gate; never reset.
AuthRequiredGate& authRequiredGate();

// Sends "auth:required" (no payload) to the page through the start-up
// context, unless the gate has already let this token through. Does nothing
// before start-up stored its context. The event is sent without any lock held.
void emitLauncherAuthenticationRequired(std::string_view token);

}  // namespace talvo::service
