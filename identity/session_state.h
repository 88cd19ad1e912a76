// The session state: who is signed in, with which token.
//
// The bearer token, the user name, remember-me and the verification session
// are fields of the current configuration (ConfigStore: the token reaches the
// credential store, never the file); the current User record and the pending
// play token live here.
//
// Locking: one process-wide mutex, the session lock (sessionLock()), guards
// every change of the session state and every read through the accessors, so
// no task ever sees a token together with another token's user. Lock order:
// the session lock may be held while the configuration lock is taken (inside
// ConfigStore), never the reverse. The configuration is saved after the
// session lock is released; no lock is held while a request runs.
//
// Threads: every member may be called from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "app/config/config_store.h"
#include "identity/user.h"

namespace talvo::identity {

// The session lock.
std::mutex& sessionLock();

// The pending play token, one per process: set by a "talvo:" link, emptied
// when redeemed. Guarded by the session lock.
void setPendingPlayToken(std::string token);
// The pending token, now emptied; "" when there was none.
std::string takePendingPlayToken();

class SessionState {
 public:
  // `config` holds the token and must outlive the session state.
  explicit SessionState(ConfigStore& config);
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;

  // Copies taken under the session lock. An empty token means signed out.
  std::string token() const;
  User user() const;
  struct Snapshot {
    std::string token;
    User user;
  };
  Snapshot snapshot() const;

  // A completed sign-in: the token and user replace the current ones; the
  // other fields change only when given.
  struct SignedIn {
    std::string token;
    User user;
    std::optional<std::string> username;
    std::optional<bool> rememberMe;
    std::optional<std::string> verifySession;
  };
  // Applies `change`, then saves the configuration.
  void signIn(const SignedIn& change);
  // Clears the token, the verification session and the current user, then
  // saves the configuration (which deletes the stored token), but only while
  // the token is still `token`: a sign-out started for one session must not
  // end a newer sign-in that finished while it ran. True when it cleared.
  bool signOutIf(const std::string& token);
  // Clears the token and saves, but only while the token is still `token`:
  // a check of an old token must not sign out a newer sign-in. The current
  // user is kept. True when it cleared.
  bool clearTokenIf(const std::string& token);
  // Makes `user` the current user while the token is still `token`. True
  // when it did.
  bool setUserIf(const std::string& token, User user);

  // The sign-in guard, set while a Login runs. tryBeginSignIn sets it in one
  // atomic step and answers false when it was already set.
  bool tryBeginSignIn();
  void endSignIn();

  ConfigStore& config() { return config_; }

 private:
  ConfigStore& config_;
  User user_;  // guarded by sessionLock()
  std::atomic_flag signingIn_;
};

// Holds the sign-in guard for one scope; engaged() is false when another
// sign-in already held it.
class SignInGuard {
 public:
  explicit SignInGuard(SessionState& session) : session_(session), engaged_(session.tryBeginSignIn()) {}
  ~SignInGuard() {
    if (engaged_) session_.endSignIn();
  }
  SignInGuard(const SignInGuard&) = delete;
  SignInGuard& operator=(const SignInGuard&) = delete;
  bool engaged() const { return engaged_; }

 private:
  SessionState& session_;
  bool engaged_;
};

}  // namespace talvo::identity
