// Signing in with e-mail and password, the second factor, and registration.
// Each sends its request on the calling thread and, on success, makes the
// answer's token and user the session state and saves the configuration.
// They never fail as calls: every failure is the result's "error", with the
// services' refusal codes turned into sentences (sign_in_messages.h).
#pragma once

#include <string>

#include "identity/session_state.h"
#include "identity/sign_in_requests.h"
#include "identity/user.h"

namespace talvo::identity {

inline constexpr const char kAlreadySigningIn[] = "already signing in…";

// At most one Login runs at a time: a second one answers kAlreadySigningIn
// at once and sends nothing. When the account asks for a second factor the
// result carries the challenge and the offered methods and nothing is stored.
// On success the user name becomes `email`, and remember-me and the
// verification session become the arguments.
LoginResult Login(SessionState& session, const std::string& email, const std::string& password,
                  const std::string& verifySession, bool rememberMe);

// Answers a second-factor challenge with `code`, white space trimmed from
// both ends. On success remember-me becomes the argument; the user name
// stays.
LoginResult VerifyTwoFA(SessionState& session, const std::string& challenge, const std::string& code, bool rememberMe);

// Creates an account and signs it in; the user name becomes the name given.
// Remember-me is left as it is.
LoginResult Register(SessionState& session, const RegisterRequest& request);

}  // namespace talvo::identity
