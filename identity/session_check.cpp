#include "identity/session_check.h"

#include "app/config/launcher_log.h"
#include "identity/sign_in_requests.h"

namespace talvo::identity {

LoginResult RevalidateStoredToken(SessionState& session) {
  std::string token = session.token();
  if (token.empty()) return loginFailure("no stored token");
  auto user = revalidateToken(token);
  if (!user) {
    session.clearTokenIf(token);
    return loginFailure(user.message());
  }
  session.setUserIf(token, *user);
  return loginSuccess(std::move(*user));
}

Status Logout(SessionState& session) {
  std::string token = session.token();
  if (!token.empty()) {
    if (Status sent = doLogout(token); !sent) logLine("logout: " + sent.message());
  }
  // Only the session this log-out was for ends: a sign-in that completed
  // while the request ran (a deep link, say) stays.
  if (!session.signOutIf(token)) logLine("logout: a newer sign-in replaced the session; it stays signed in");
  return okStatus();
}

}  // namespace talvo::identity
