/*
 * Builds a diagnostic payload from the system fingerprint, three TCP probes and the redacted log
 * tails, then posts it to the diagnostics endpoint and returns the new ticket reference. The token
 * given to each function serves both to redact text and to authorize the post. redactForSubmission
 * redacts again every free-text field of a payload that has come back from the page before it is
 * sent.
 */
#include "support/support_report.h"

#include "app/config/launcher_log.h"
#include "app/config/version.h"
#include "base/system_fingerprint.h"
#include "service/launcher_fetch.h"
#include "service/request_operations.h"
#include "support/reachability.h"
#include "support/redact_support.h"
#include "support/support_checks.h"

namespace talvo::support {
namespace {

constexpr uint16_t kGamePort = 43500;
constexpr uint16_t kHttpsPort = 443;

struct SubmitResponse {
  std::string ticketId;
};

// Only ticket_id is read from the answer, and other keys are ignored.
void from_json(const Json& json, SubmitResponse& response) {
  if (!json.is_object()) throw std::invalid_argument("json: the answer must be an object");
  auto found = json.find("ticket_id");
  // A missing or null ticket_id leaves the reference empty instead of failing, while a value that
  // is not a string throws from get.
  if (found != json.end() && !found->is_null()) response.ticketId = found->get<std::string>();
}

// An unset function counts as an empty tail, because calling an empty std::function would throw.
std::string tailOf(const std::function<std::string()>& source) { return source ? source() : std::string(); }

}  // namespace

DiagnosticPayload collectSupportBundle(const std::string& note, const std::string& installUUID,
                                       const ReportSources& sources, const std::string& token) {
  SystemFingerprint print = collectSystemFingerprint(sources.javaBin);
  DiagnosticPayload payload;
  payload.LauncherVersion = kLauncherVersion;
  payload.OS = print.OS;
  payload.JRE = print.JRE;
  payload.CPU = print.CPU;
  payload.InstallUUID = installUUID;
  // The API host is probed on both the game port and 443. The three probes run one after another,
  // so collection can block for up to three probe timeouts.
  payload.PingGame = pingHost(sources.apiHost, kGamePort, kProbeTimeout);
  payload.PingCacheCDN = pingHost(sources.apiHost, kHttpsPort, kProbeTimeout);
  payload.PingWeb = pingHost(sources.webHost, kHttpsPort, kProbeTimeout);
  // The tails are redacted at collection, so a preview never shows the raw token.
  payload.LauncherLogTail = redactSupport(tailOf(sources.launcherLogTail), token);
  payload.ClientLogTail = redactSupport(tailOf(sources.clientLogTail), token);
  payload.Note = note;
  return payload;
}

DiagnosticPayload redactForSubmission(DiagnosticPayload payload, const std::string& token) {
  payload.LauncherLogTail = redactSupport(payload.LauncherLogTail, token);
  payload.ClientLogTail = redactSupport(payload.ClientLogTail, token);
  payload.Note = redactSupport(payload.Note, token);
  // The subject leaves the machine like everything else, so a token pasted
  // into it must not go out in clear either.
  payload.Subject = redactSupport(payload.Subject, token);
  return payload;
}

Result<std::string> submitSupportBundle(const DiagnosticPayload& payload, const std::string& token) {
  // This check comes before the post, so nothing is sent without a token.
  if (token.empty()) return Error("not signed in — log in first");
  auto answer = service::postJSONWithLimit<SubmitResponse>(service::launcherAPIBase() + "/diagnostics", Json(payload),
                                                           token, std::chrono::seconds(15), service::kMiB);
  // A transport or service error is passed on unchanged.
  if (!answer) return answer.error();
  // The reference comes from outside: only its expected form goes into the log.
  logLine("support bundle submitted: " +
          (isTicketReference(answer->ticketId) ? answer->ticketId : std::string("(malformed reference)")));
  // An empty or malformed reference is still returned to the caller; only the log line is guarded.
  return std::move(answer->ticketId);
}

}  // namespace talvo::support
