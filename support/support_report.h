// Support reports: the diagnostic record a report carries (collect), and its
// submission to the services, which answer with the new ticket's reference.
// Everything taken from logs passes through redactSupport before it is
// returned or sent.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"
#include "support/diagnostic_payload.h"

namespace talvo::support {

// Where a report's facts come from. The log tails are the raw text (the
// launcher log's last 4096 bytes from the first whole line, the client log's
// tail of at most 16384 bytes); an absent function or a missing log gives "".
struct ReportSources {
  std::filesystem::path javaBin;  // the private runtime's executable
  std::string apiHost;            // probed on 43500 (game) and 443 (cache CDN)
  std::string webHost;            // probed on 443
  std::function<std::string()> launcherLogTail;
  std::function<std::string()> clientLogTail;
};

// The record for `note`: the system fingerprint, the three probes (one after
// the other, 2 seconds each), both tails redacted with `token`, and the
// install UUID. No request id, session UUID, subject or category. Any
// thread; blocks for the probes.
DiagnosticPayload collectSupportBundle(const std::string& note, const std::string& installUUID,
                                       const ReportSources& sources, const std::string& token);

// POST of the record to the diagnostics endpoint (15 seconds, 1 MiB) with
// `token`: the ticket reference. Without a token: "not signed in — log in
// first", and nothing is sent. Logs "support bundle submitted: <reference>".
Result<std::string> submitSupportBundle(const DiagnosticPayload& payload, const std::string& token);

// What a submission sends: the record with both tails, the note and the
// subject redacted with `token`. Pure.
DiagnosticPayload redactForSubmission(DiagnosticPayload payload, const std::string& token);

}  // namespace talvo::support
