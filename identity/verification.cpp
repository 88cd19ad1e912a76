/*
 * Starts a human-verification session, reduces the services' answer to the fields the page reads
 * and opens the verification page. Poll results pass straight through.
 */
#include "identity/verification.h"

#include "app/config/launcher_log.h"
#include "identity/browser_open.h"
#include "identity/sign_in_requests.h"

namespace talvo::identity {
namespace {

// A missing or non-string member gives "", so a start answer without "verify_url" still succeeds
// and openBrowser receives "".
std::string stringMember(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

}  // namespace

Result<Json> VerifyStart() {
  auto answer = verifyStart();
  if (!answer) return answer.error();
  if (!answer->is_object()) return Error("json: expected an object, got " + std::string(answer->type_name()));
  Json started{{"session", stringMember(*answer, "session")}, {"verify_url", stringMember(*answer, "verify_url")}};
  // Copied only when numeric; a "ttl" of another type is dropped silently.
  if (auto ttl = answer->find("ttl"); ttl != answer->end() && ttl->is_number()) started["ttl"] = *ttl;
  // An open failure is logged and the session is still returned, since the page can show the link
  // itself.
  if (Status opened = openBrowser(started["verify_url"].get<std::string>()); !opened) {
    logLine("openBrowser: " + opened.message());
  }
  return started;
}

Result<std::string> VerifyPoll(const std::string& session) { return verifyPoll(session); }

}  // namespace talvo::identity
