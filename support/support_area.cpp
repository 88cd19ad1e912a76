/*
 * Connects the page-facing methods to the free report and ticket functions, and each method reads
 * the session token when it is called, so a sign-in or sign-out is seen by the next call. A report
 * goes from preview to submit: PreviewSupportReport stamps a request id that SubmitSupportReport
 * requires, while CollectSupportBundle skips both steps. boundMethods registers every public
 * method under its own name for the page.
 */
#include "support/support_area.h"

#include <stdexcept>

#include "app/config/uuid.h"
#include "support/redact_support.h"
#include "support/support_checks.h"
#include "support/support_tickets.h"

namespace talvo::support {

// A non-string argument throws, which fails the call instead of converting; the view points into
// json's storage, so json must outlive out.
void from_json(const Json& json, ArgumentText& out) {
  if (!json.is_string()) throw std::invalid_argument("expected a string");
  out.text = json.get_ref<const std::string&>();
}

DiagnosticPayload SupportArea::collect(const std::string& note) {
  return collectSupportBundle(note, session_.config().current().InstallUUID, sources_, session_.token());
}

DiagnosticPayload SupportArea::PreviewSupportReport() {
  DiagnosticPayload payload = collect("");
  // The fresh UUID marks the payload as previewed, and SubmitSupportReport refuses any payload
  // whose RequestID is not in that form.
  payload.RequestID = newUUID();
  // An empty function is skipped, which leaves SessionUUID as the payload's default.
  if (bridgeSessionUUID_) payload.SessionUUID = bridgeSessionUUID_();
  std::string token = session_.token();
  // collect already redacted the tails with the token it read; this pass applies redactSupport
  // again with the token read here before the page sees them.
  payload.LauncherLogTail = redactSupport(payload.LauncherLogTail, token);
  payload.ClientLogTail = redactSupport(payload.ClientLogTail, token);
  payload.Category = "technical";
  return payload;
}

Result<std::string> SupportArea::SubmitSupportReport(DiagnosticPayload payload) {
  // This is checked before the token, so a payload that was never previewed is refused even when
  // signed out.
  if (!isRequestId(payload.RequestID)) return Error("preview the report before submitting");
  std::string token = session_.token();
  // The payload comes back from the page, so every free-text field is redacted again before it is
  // posted.
  return submitSupportBundle(redactForSubmission(std::move(payload), token), token);
}

Result<std::string> SupportArea::CollectSupportBundle(std::string note) {
  std::string token = session_.token();
  // The token is checked before collect, so a signed-out player is not kept waiting on the probes
  // only to be refused afterwards.
  if (token.empty()) return Error("not signed in — log in first");
  return submitSupportBundle(collect(note), token);
}

Result<Json> SupportArea::GetSupportTickets() { return getSupportTickets(session_.token()); }

Result<Json> SupportArea::GetSupportTicket(std::string reference) {
  return getSupportTicket(reference, session_.token());
}

Status SupportArea::ReplySupportTicket(std::string reference, std::string body, std::string requestId) {
  return replySupportTicket(reference, body, requestId, session_.token());
}

Status SupportArea::UploadSupportScreenshot(std::string reference, ArgumentText base64, std::string requestId) {
  // base64.text views the page's own argument, so it is passed on without a copy and must not be
  // kept past this call.
  return uploadSupportScreenshot(reference, base64.text, requestId, session_.token());
}

Status SupportArea::SetSupportTicketClosed(std::string reference, bool closed) {
  return setSupportTicketClosed(reference, closed, session_.token());
}

shell::MethodTable SupportArea::boundMethods() {
  shell::MethodBinder<SupportArea> bind(*this);
  return {
      bind("CollectSupportBundle", &SupportArea::CollectSupportBundle),
      bind("GetSupportTicket", &SupportArea::GetSupportTicket),
      bind("GetSupportTickets", &SupportArea::GetSupportTickets),
      bind("PreviewSupportReport", &SupportArea::PreviewSupportReport),
      bind("ReplySupportTicket", &SupportArea::ReplySupportTicket),
      bind("SetSupportTicketClosed", &SupportArea::SetSupportTicketClosed),
      bind("SubmitSupportReport", &SupportArea::SubmitSupportReport),
      bind("UploadSupportScreenshot", &SupportArea::UploadSupportScreenshot),
  };
}

}  // namespace talvo::support
