/*
 * Implements pairing. StartBrowserPair draws both codes, registers them through pairInitiate and
 * only then opens the approval page, whose URL carries the device code. PollBrowserPair makes one
 * pairCheck per call with that device code and, on approval, signs in the shared SessionState.
 */
#include "identity/browser_pair.h"

#include "app/config/launcher_log.h"
#include "build_settings.h"
#include "identity/browser_open.h"
#include "identity/pairing_codes.h"
#include "identity/sign_in_messages.h"

namespace talvo::identity {

Result<BrowserPairStart> StartBrowserPair(const std::string& challenge) {
  BrowserPairStart start;
  start.DeviceCode = randHex(32);
  start.VerificationCode = randUserCode(2, 4);
  // Without randomness there is no secret to pair with; never register an
  // empty or guessable code.
  if (start.DeviceCode.empty() || start.VerificationCode.empty()) {
    return Error("pair initiate: random source unavailable");
  }
  auto expiresIn = pairInitiate(start.DeviceCode, start.VerificationCode, challenge);
  if (!expiresIn) return expiresIn.error().wrap("pair initiate");
  start.ExpiresIn = *expiresIn;
  // The device code is both the poll secret and the "c" query value, so the approval page can find
  // the registration.
  start.ApproveURL = std::string(build::kWebOrigin) + "/launcher/pair?c=" + start.DeviceCode;
  // Opening comes after registration so the page has something to approve. A failure still returns
  // the start, ApproveURL included.
  if (Status opened = openBrowser(start.ApproveURL); !opened) {
    logLine("pair: openBrowser failed: " + opened.message());
  }
  return start;
}

std::string pairStatusMessage(const std::string& status) {
  if (status == "pending") return "pending";
  if (status == "expired") return "That sign-in attempt expired — please try again.";
  if (status == "denied") return "The sign-in was denied in the browser.";
  // An unknown status is shown as it came, e.g. "Unexpected pairing status: revoked".
  return "Unexpected pairing status: " + status;
}

LoginResult PollBrowserPair(SessionState& session, const std::string& deviceCode) {
  if (deviceCode.empty()) return loginFailure("missing device code");
  auto answer = pairCheck(deviceCode);
  if (!answer) return loginFailure(signInMessage(answer.message()));
  // "pending" is returned as a failure whose text is exactly "pending", which the page takes as a
  // sign to poll again.
  if (answer->Status != "approved") return loginFailure(pairStatusMessage(answer->Status));
  // An approval without a token is refused, because an empty token would read as signed out to
  // every account method.
  if (answer->Token.empty()) return loginFailure("Browser approved but no token was returned.");
  session.signIn({answer->Token, answer->Account, answer->Account.Email, true, std::nullopt});
  return loginSuccess(std::move(answer->Account));
}

}  // namespace talvo::identity
