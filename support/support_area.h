// The support area: support reports (preview, submit, one-step bundle) and
// the player's tickets, bound for the page through boundMethods(), which App
// merges into its own table. App owns one SupportArea for its whole life.
// Any thread; requests and probes run on the calling thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"
#include "support/diagnostic_payload.h"
#include "support/support_report.h"

namespace talvo::support {

// A string argument read in place: a view of the page's own argument, valid
// only while the call runs. A screenshot arrives as up to 14 MB of base64;
// a copy of that text would add its whole size to the upload's peak memory.
struct ArgumentText {
  ArgumentText() = default;
  ArgumentText(std::string_view text) : text(text) {}    // NOLINT(google-explicit-constructor)
  ArgumentText(const std::string& text) : text(text) {}  // NOLINT(google-explicit-constructor)
  ArgumentText(const char* text) : text(text) {}         // NOLINT(google-explicit-constructor)
  std::string_view text;
};
// Throws unless `json` is a string; `out` then views `json`'s own text.
void from_json(const Json& json, ArgumentText& out);

class SupportArea {
 public:
  // `session` must outlive the area. `sources` says where the report's facts
  // come from; `bridgeSessionUUID` answers the client bridge's game session
  // id ("" before a client connected).
  SupportArea(identity::SessionState& session, ReportSources sources, std::function<std::string()> bridgeSessionUUID)
      : session_(session), sources_(std::move(sources)), bridgeSessionUUID_(std::move(bridgeSessionUUID)) {}
  SupportArea(const SupportArea&) = delete;
  SupportArea& operator=(const SupportArea&) = delete;

  // The record for the player to review, with a new request id, the bridge's
  // session UUID and the category "technical". Sends nothing.
  DiagnosticPayload PreviewSupportReport();
  // Submits a reviewed record: "preview the report before submitting" when
  // its request id is not a UUID; tails, note and subject are redacted again.
  Result<std::string> SubmitSupportReport(DiagnosticPayload payload);
  // Collects and submits at once, without a preview.
  Result<std::string> CollectSupportBundle(std::string note);

  Result<Json> GetSupportTickets();
  Result<Json> GetSupportTicket(std::string reference);
  Status ReplySupportTicket(std::string reference, std::string body, std::string requestId);
  Status UploadSupportScreenshot(std::string reference, ArgumentText base64, std::string requestId);
  Status SetSupportTicketClosed(std::string reference, bool closed);

  shell::MethodTable boundMethods();

 private:
  DiagnosticPayload collect(const std::string& note);

  identity::SessionState& session_;
  ReportSources sources_;
  std::function<std::string()> bridgeSessionUUID_;
};

}  // namespace talvo::support
