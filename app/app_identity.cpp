// The bound methods of sign-in, deep links and hand-off: each forwards to
// the identity library with the process's session state.
#include "app/app.h"
#include "identity/browser_open.h"
#include "identity/browser_pair.h"
#include "identity/play_token.h"
#include "identity/session_check.h"
#include "identity/sign_in.h"
#include "identity/verification.h"
#include "identity/web_handoff.h"

namespace talvo {

// Passes the page's arguments to identity::Login together with session_. The library works on that
// shared state, so a successful sign-in is visible to every area built on the same session.
identity::LoginResult App::Login(std::string email, std::string password, std::string verifySession, bool rememberMe) {
  return identity::Login(session_, email, password, verifySession, rememberMe);
}

identity::LoginResult App::VerifyTwoFA(std::string challenge, std::string code, bool rememberMe) {
  return identity::VerifyTwoFA(session_, challenge, code, rememberMe);
}

// Starting a browser pairing needs only the challenge and takes no session state. Only the later
// PollBrowserPair, given the device code, works on session_.
Result<identity::BrowserPairStart> App::StartBrowserPair(std::string challenge) {
  return identity::StartBrowserPair(challenge);
}

identity::LoginResult App::PollBrowserPair(std::string deviceCode) {
  return identity::PollBrowserPair(session_, deviceCode);
}

identity::LoginResult App::RevalidateStoredToken() { return identity::RevalidateStoredToken(session_); }

Status App::Logout() { return identity::Logout(session_); }

// The five strings are moved into one brace-initialised record by position. Their order here must
// follow the record's field order, or the values land in the wrong fields.
identity::LoginResult App::Register(std::string name, std::string email, std::string gameUsername, std::string password,
                                    std::string verifySession) {
  return identity::Register(session_, {std::move(name), std::move(email), std::move(gameUsername), std::move(password),
                                       std::move(verifySession)});
}

// VerifyStart and VerifyPoll take no session state, so they read nothing from session_.
Result<Json> App::VerifyStart() { return identity::VerifyStart(); }

Result<std::string> App::VerifyPoll(std::string session) { return identity::VerifyPoll(session); }

// Takes session_ because its result is a LoginResult like the sign-in methods.
identity::LoginResult App::ConsumeDeepLink() { return identity::ConsumeDeepLink(session_); }

Status App::OpenExternal(std::string url) { return identity::OpenExternal(url); }

// Unlike OpenExternal, this passes the session state, so the library can act for the signed-in
// user when it opens the target.
Status App::OpenWithHandoff(std::string target) { return identity::OpenWithHandoff(session_, target); }

}  // namespace talvo
