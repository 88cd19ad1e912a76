/*
 * Calls the ticket endpoints under the API origin. The two reads and the reply go through the
 * shared JSON request operations, while the screenshot upload and the status change build their
 * own HttpRequest and send it through sendOwnRequest. Each function checks its reference and
 * request id, then the token, before any network work. The upload also decodes the image before it
 * checks the token, so a bad screenshot is reported even when signed out.
 */
#include "support/support_tickets.h"

#include <chrono>

#include "build_settings.h"
#include "service/request_operations.h"
#include "service/response_error.h"
#include "service/talvo_transport.h"
#include "support/redact_support.h"
#include "support/support_checks.h"

namespace talvo::support {
namespace {

constexpr auto kTicketReadTimeout = std::chrono::seconds(10);
constexpr auto kSendTimeout = std::chrono::seconds(15);
constexpr auto kUploadTimeout = std::chrono::seconds(45);

// With the empty default suffix this is the list's URL. Callers append "/<reference>" only after
// isTicketReference has passed, and that check allows only A-Z and 0-9, so a reference cannot add
// path segments or a query.
std::string ticketsURL(const std::string& suffix = "") {
  return std::string(build::kApiOrigin) + "/api/support/tickets" + suffix;
}

const Error kNotSignedIn("not signed in");
const Error kInvalidReference("invalid ticket reference");
const Error kInvalidRequestId("invalid request ID");

// The uploads and the status change are built here rather than by the JSON
// operations: they carry the user agent, "Accept" and the bearer token, but
// not the installation's identity headers.
Status sendOwnRequest(service::HttpRequest request, const std::string& token) {
  request.headers.set("Accept", "application/json");
  request.headers.set("User-Agent", service::clientUserAgent());
  request.headers.set("Authorization", "Bearer " + token);
  // Answers are read up to 1 MiB.
  request.bodyLimit = service::kMiB;
  Result<service::HttpResponse> response = service::talvoTransport().RoundTrip(request);
  if (!response) return response.error();
  // A status of 400 or above becomes an error built from the status, the body and any read error,
  // with the token passed along.
  if (response->status >= 400) {
    return service::launcherAPIResponseError(response->status, response->body, response->readError, token);
  }
  // A successful status whose body failed to read still fails the call.
  if (response->readError) return *response->readError;
  return okStatus();
}

}  // namespace

Result<Json> getSupportTickets(const std::string& token) {
  // This missing-token error has its own wording, unlike the shared kNotSignedIn used by the other
  // functions.
  if (token.empty()) return Error("sign in to view tickets");
  return service::getJSONWithLimit<Json>(ticketsURL(), token, kTicketReadTimeout, service::kMiB);
}

Result<Json> getSupportTicket(const std::string& reference, const std::string& token) {
  if (!isTicketReference(reference)) return kInvalidReference;
  if (token.empty()) return kNotSignedIn;
  return service::getJSONWithLimit<Json>(ticketsURL("/" + reference), token, kTicketReadTimeout, service::kMiB);
}

Status replySupportTicket(const std::string& reference, const std::string& body, const std::string& requestId,
                          const std::string& token) {
  if (!isTicketReference(reference)) return kInvalidReference;
  // The order of checks is reference, then request id, then token, so a caller with several bad
  // inputs sees the first of them.
  if (!isRequestId(requestId)) return kInvalidRequestId;
  if (token.empty()) return kNotSignedIn;
  // The reply body is redacted with the same token that authorizes the post.
  Json message{{"body", redactSupport(body, token)}, {"request_id", requestId}};
  return service::postJSONWithLimit(ticketsURL("/" + reference + "/messages"), message, token, kSendTimeout,
                                    service::kMiB);
}

Status uploadSupportScreenshot(const std::string& reference, std::string_view base64, const std::string& requestId,
                               const std::string& token) {
  // The base64 length is bounded here, as decodeScreenshot's contract requires, so the decoder
  // never sees more than kMaxScreenshotBase64 characters.
  if (!isTicketReference(reference) || base64.size() > kMaxScreenshotBase64) {
    return Error("invalid ticket or screenshot size");
  }
  if (!isRequestId(requestId)) return kInvalidRequestId;
  Result<std::string> image = decodeScreenshot(base64);
  if (!image) return image.error();
  // The token is checked last, after the screenshot has been decoded.
  if (token.empty()) return kNotSignedIn;

  service::HttpRequest request;
  request.method = "POST";
  request.url = ticketsURL("/" + reference + "/attachments");
  request.timeout = kUploadTimeout;
  // The request id goes first, then the image under "screenshots[]" with the file name
  // screenshot.png; the decoded bytes are moved into the form.
  request.form.push_back(service::FormPart{"request_id", "", "", requestId});
  request.form.push_back(service::FormPart{"screenshots[]", "screenshot.png", "", std::move(*image)});
  return sendOwnRequest(std::move(request), token);
}

Status setSupportTicketClosed(const std::string& reference, bool closed, const std::string& token) {
  if (!isTicketReference(reference)) return kInvalidReference;
  if (token.empty()) return kNotSignedIn;
  service::HttpRequest request;
  request.method = "PATCH";
  request.url = ticketsURL("/" + reference);
  request.timeout = kSendTimeout;
  request.headers.set("Content-Type", "application/json");
  // closed true sends {"status":"closed"} and false sends {"status":"open"}.
  request.body = Json{{"status", closed ? "closed" : "open"}}.dump();
  return sendOwnRequest(std::move(request), token);
}

}  // namespace talvo::support
