/*
 * Session accessors and conditional changes. Each takes the session lock, edits the configuration
 * through update and the user record in place, and calls saveCurrent only after the lock is
 * released.
 */
#include "identity/session_state.h"

namespace talvo::identity {
namespace {

std::string& pendingPlayToken() {
  static std::string token;  // guarded by sessionLock()
  return token;
}

}  // namespace

std::mutex& sessionLock() {
  static std::mutex lock;
  return lock;
}

void setPendingPlayToken(std::string token) {
  std::lock_guard hold(sessionLock());
  pendingPlayToken() = std::move(token);
}

std::string takePendingPlayToken() {
  std::lock_guard hold(sessionLock());
  // exchange hands back the token and leaves an empty string in one locked step, so two takers
  // never both receive it.
  return std::exchange(pendingPlayToken(), std::string());
}

SessionState::SessionState(ConfigStore& config) : config_(config) {}

std::string SessionState::token() const {
  std::lock_guard hold(sessionLock());
  return config_.current().Token;
}

User SessionState::user() const {
  std::lock_guard hold(sessionLock());
  return user_;
}

SessionState::Snapshot SessionState::snapshot() const {
  std::lock_guard hold(sessionLock());
  return {config_.current().Token, user_};
}

void SessionState::signIn(const SignedIn& change) {
  {
    std::lock_guard hold(sessionLock());
    config_.update([&](LauncherConfig& config) {
      config.Token = change.token;
      if (change.username) config.Username = *change.username;
      if (change.rememberMe) config.RememberMe = *change.rememberMe;
      if (change.verifySession) config.VerifySession = *change.verifySession;
    });
    user_ = change.user;
  }
  config_.saveCurrent();
}

bool SessionState::signOutIf(const std::string& token) {
  {
    std::lock_guard hold(sessionLock());
    // The lambda returns false when the token has moved on; update passes that back, and both the
    // user reset and the save are skipped.
    bool current = config_.update([&](LauncherConfig& config) {
      if (config.Token != token) return false;
      config.Token.clear();
      config.VerifySession.clear();
      return true;
    });
    if (!current) return false;
    user_ = User{};
  }
  config_.saveCurrent();
  return true;
}

bool SessionState::clearTokenIf(const std::string& token) {
  bool cleared = false;
  {
    std::lock_guard hold(sessionLock());
    config_.update([&](LauncherConfig& config) {
      if (config.Token != token) return;
      config.Token.clear();
      cleared = true;
    });
  }
  // Saves only when something changed; the user record stays as it was.
  if (cleared) config_.saveCurrent();
  return cleared;
}

bool SessionState::setUserIf(const std::string& token, User user) {
  std::lock_guard hold(sessionLock());
  // No save here: the user record lives only in this object, not in the configuration.
  if (config_.current().Token != token) return false;
  user_ = std::move(user);
  return true;
}

// test_and_set returns the previous state, so true here means this caller is the one that set it.
bool SessionState::tryBeginSignIn() { return !signingIn_.test_and_set(); }

void SessionState::endSignIn() { signingIn_.clear(); }

}  // namespace talvo::identity
