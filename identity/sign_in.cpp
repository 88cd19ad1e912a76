/*
 * Runs the three sign-in requests and turns each answer into a LoginResult. Refusal codes go
 * through signInMessage, and a token is committed to the session only when the answer holds one.
 */
#include "identity/sign_in.h"

#include <string_view>

#include "base/text.h"
#include "identity/sign_in_messages.h"

namespace talvo::identity {
namespace {}  // namespace

LoginResult Login(SessionState& session, const std::string& email, const std::string& password,
                  const std::string& verifySession, bool rememberMe) {
  // The guard is released when Login returns by any path, including the second-factor branch.
  SignInGuard guard(session);
  if (!guard.engaged()) return loginFailure(kAlreadySigningIn);

  auto answer = doLogin(email, password, verifySession);
  if (!answer) return loginFailure(signInMessage(answer.message()));
  // A second-factor answer returns before the token check, so the session is not touched until
  // VerifyTwoFA succeeds.
  if (answer->NeedsTwoFA) {
    LoginResult result;
    result.NeedsTwoFA = true;
    result.Challenge = answer->Challenge;
    result.Methods = answer->Methods;
    return result;
  }
  if (answer->Token.empty()) {
    // The services' own message is preferred over the fixed fallback.
    return loginFailure(answer->Message.empty() ? "Sign-in failed — no token returned." : answer->Message);
  }
  // The verification session is stored even when empty, replacing any earlier one.
  session.signIn({answer->Token, answer->Account, email, rememberMe, verifySession});
  return loginSuccess(std::move(answer->Account));
}

LoginResult VerifyTwoFA(SessionState& session, const std::string& challenge, const std::string& code, bool rememberMe) {
  auto answer = doVerify2FA(challenge, std::string(trimSpace(code)));
  if (!answer) return loginFailure(signInMessage(answer.message()));
  if (answer->Token.empty()) return loginFailure("2FA verification did not return a token.");
  // nullopt keeps the stored verification session as well as the user name; VerifyTwoFA takes no
  // sign-in guard.
  session.signIn({answer->Token, answer->Account, std::nullopt, rememberMe, std::nullopt});
  return loginSuccess(std::move(answer->Account));
}

LoginResult Register(SessionState& session, const RegisterRequest& request) {
  auto answer = doRegister(request);
  if (!answer) return loginFailure(signInMessage(answer.message()));
  if (answer->Token.empty()) {
    return loginFailure(answer->Message.empty() ? "Registration failed — no token returned." : answer->Message);
  }
  session.signIn({answer->Token, answer->Account, request.Name, std::nullopt, std::nullopt});
  return loginSuccess(std::move(answer->Account));
}

}  // namespace talvo::identity
