// Support reports and tickets through the real transport against the
// services emulator: what goes out (and redacted how), what is refused
// before anything is sent, and what repeats leave behind.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "base/random.h"
#include "identity/sign_in.h"
#include "service/request_headers.h"
#include "support/support_area.h"
#include "support/support_checks.h"
#include "tests/integration/identity/session_fixture.h"
#include "tests/support/tcp_listener.h"

namespace talvo::support {
namespace {

// The output length is four characters per started group of three input bytes, which is what
// EVP_EncodeBlock writes before its terminator; for example, 200001 bytes make 66667 groups and
// 266668 characters.
std::string base64(const std::string& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()));
  return text;
}

// Hex text of the SHA-256 digest, in the same form that the emulator reports in each attachment's
// "sha256".
std::string sha256(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return hexEncode(std::string(reinterpret_cast<char*>(digest), sizeof digest));
}

// An image-like file: the format's signature, then every byte value (NUL,
// CR, LF and the boundary's dashes among them) and random bytes.
std::string imageBytes(const std::string& signature, size_t size) {
  // The size must be at least the signature length plus 256, because the random tail is size minus
  // what is already written; both callers pass hundreds of thousands.
  std::string bytes = signature;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  bytes += randomBytes(size - bytes.size()).value();
  return bytes;
}

// Two fixed request IDs in UUID form. Reusing kRequestA or kRequestB on a call marks it as a
// repeat of an earlier one, and the tests check that repeats collapse to a single result.
const std::string kRequestA = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kRequestB = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Every test runs against the session emulator. It signs in only when it calls signIn, and reads
// back what the emulator recorded through requests(), requestsTo() and desk().
class SupportTest : public identity::testing::SessionEmulatorTest {
 protected:
  void SetUp() override {
    SessionEmulatorTest::SetUp();
    // The install UUID must exist before the identity source is taken from config, since the
    // preview test expects InstallUUID to equal config.current().InstallUUID.
    config.ensureInstallUUID();
    service::useConfigIdentity(config);
  }
  // Clears the identity source so that no later code reads this fixture's config once it is gone.
  void TearDown() override { service::setIdentitySource(nullptr); }

  void signIn() {
    identity::LoginResult result = identity::Login(session, "player@talvo.test", "player-demo-pass", "", true);
    ASSERT_TRUE(result.Success) << result.ErrorMessage;
  }
  // Counts recorded requests whose path starts with /api/support/ (rfind at position 0 is a prefix
  // test) or is the diagnostics endpoint. The tests compare counts before and after a call to
  // prove whether anything was sent.
  size_t supportRequests() {
    size_t count = 0;
    for (const Json& request : emulator.requests()) {
      std::string path = request["path"];
      if (path.rfind("/api/support/", 0) == 0 || path == "/api/launcher/diagnostics") ++count;
    }
    return count;
  }
  // The emulator's support state; the tests read its "tickets" and "diagnostics" arrays.
  Json desk() { return emulator.call("GET", "/support"); }
  // Files one fixed report under kRequestA and returns its reference, or an empty string after a
  // non-fatal failure so the calling test still runs on.
  std::string newTicket() {
    DiagnosticPayload report;
    report.RequestID = kRequestA;
    report.Subject = "Game crashes";
    report.Category = "bug";
    report.Note = "On start";
    auto reference = area.SubmitSupportReport(report);
    EXPECT_TRUE(reference.ok()) << reference.message();
    return reference.ok() ? *reference : "";
  }

  // The log is read through the lambda when a preview is made, so a test can set it after the area
  // has been constructed.
  std::string launcherLog = "";
  // The Java path does not exist, so the preview reports the JRE as "not installed". The two host
  // names are the ones probed for pings.
  ReportSources sources{"/nonexistent/java", "api.talvo.test", "talvo.test", [this] { return launcherLog; },
                        [] { return std::string("client: started"); }};
  // A fixed session UUID generator makes preview.SessionUUID predictable.
  SupportArea area{session, sources, [] { return std::string("5e3c2f4a-1b2c-4d5e-8f90-123456789abc"); }};
};

// Signed out, every operation is refused locally with its own message, and no support request
// leaves with an empty bearer.
TEST_F(SupportTest, NothingGoesOutSignedOutOrUnchecked) {
  DiagnosticPayload report;
  report.RequestID = kRequestA;
  EXPECT_EQ(area.SubmitSupportReport(report).message(), "not signed in — log in first");
  EXPECT_EQ(area.CollectSupportBundle("help").message(), "not signed in — log in first");
  EXPECT_EQ(area.GetSupportTickets().message(), "sign in to view tickets");
  EXPECT_EQ(area.GetSupportTicket("AB12CD34").message(), "not signed in");
  EXPECT_EQ(area.ReplySupportTicket("AB12CD34", "hi", kRequestA).message(), "not signed in");
  EXPECT_EQ(area.UploadSupportScreenshot("AB12CD34", "iVBORw0KGgo=", kRequestA).message(), "not signed in");
  EXPECT_EQ(area.SetSupportTicketClosed("AB12CD34", true).message(), "not signed in");
  EXPECT_EQ(supportRequests(), 0u) << "a request went out with an empty bearer";

  // Once signed in, these request IDs are all refused before sending: an empty one, one that is
  // not a UUID, and a UUID missing its first character.
  signIn();
  for (const std::string& id : {std::string(), std::string("not-a-uuid"), kRequestA.substr(1)}) {
    report.RequestID = id;
    EXPECT_EQ(area.SubmitSupportReport(report).message(), "preview the report before submitting") << id;
  }
  EXPECT_EQ(area.ReplySupportTicket("AB12CD34", "hi", "nope").message(), "invalid request ID");
  EXPECT_EQ(area.UploadSupportScreenshot("AB12CD34", "iVBORw0KGgo=", "").message(), "invalid request ID");
  // This is the padded screenshot text used elsewhere with its last character removed, and it is
  // refused with the size message.
  EXPECT_EQ(area.UploadSupportScreenshot("AB12CD34", "iVBORw0KGgo", kRequestA).message(),
            "screenshot must be at most 10 MB");
  // 14680064 characters are decoded (and are too much once decoded); one more is refused unread.
  std::string text(kMaxScreenshotBase64, 'A');
  EXPECT_EQ(area.UploadSupportScreenshot("AB12CD34", text, kRequestA).message(), "screenshot must be at most 10 MB");
  // One character past kMaxScreenshotBase64 is refused before any decoding, with the message
  // shared with bad ticket references.
  text.push_back('A');
  EXPECT_EQ(area.UploadSupportScreenshot("AB12CD34", text, kRequestA).message(), "invalid ticket or screenshot size");
  EXPECT_EQ(supportRequests(), 0u);
}

// Each reference goes through all four ticket operations. Accepted references reach the emulator,
// which knows no such ticket; refused ones send nothing.
TEST_F(SupportTest, TicketReferencesAreCheckedBeforeAnyRequest) {
  signIn();
  struct Case {
    std::string reference;
    bool sent;
  };
  // Accepted: eight uppercase letters and digits, and 32 characters. Refused: lowercase, seven
  // characters, 33 characters, and a path with "/..".
  const std::vector<Case> cases = {
      {"AB12CD34", true}, {std::string(32, '7'), true},  {"ab12cd34", false},
      {"AB12CD3", false}, {std::string(33, '7'), false}, {"AB12CD34/../X", false},
  };
  for (const Case& c : cases) {
    size_t before = supportRequests();
    auto ticket = area.GetSupportTicket(c.reference);
    Status reply = area.ReplySupportTicket(c.reference, "hi", kRequestA);
    Status upload = area.UploadSupportScreenshot(c.reference, "iVBORw0KGgo=", kRequestA);
    Status close = area.SetSupportTicketClosed(c.reference, true);
    if (c.sent) {
      EXPECT_EQ(ticket.message(), "ticket not found") << c.reference;
      EXPECT_EQ(reply.message(), "ticket not found") << c.reference;
      EXPECT_EQ(upload.message(), "ticket not found") << c.reference;
      EXPECT_EQ(close.message(), "ticket not found") << c.reference;
      // One request for each of the four operations.
      EXPECT_EQ(supportRequests(), before + 4) << c.reference;
    } else {
      EXPECT_EQ(ticket.message(), "invalid ticket reference") << c.reference;
      EXPECT_EQ(reply.message(), "invalid ticket reference") << c.reference;
      // The upload refusal reuses the combined ticket-or-size message rather than the reference
      // message.
      EXPECT_EQ(upload.message(), "invalid ticket or screenshot size") << c.reference;
      EXPECT_EQ(close.message(), "invalid ticket reference") << c.reference;
      EXPECT_EQ(supportRequests(), before) << c.reference;
    }
  }
}

// The same report, submitted twice with kRequestA, yields one reference and one ticket, and the
// token and home path are redacted in every field.
TEST_F(SupportTest, ASubmissionRepeatedWithItsRequestIdMakesOneTicket) {
  signIn();
  std::string token = session.token();
  DiagnosticPayload report;
  report.RequestID = kRequestA;
  // The live session token placed in the subject shows that redaction covers the subject as well
  // as the note.
  report.Subject = "token " + token + " leaked";
  report.Category = "account";
  report.Note = "from /home/alice/x";
  auto first = area.SubmitSupportReport(report);
  ASSERT_TRUE(first.ok()) << first.message();
  auto second = area.SubmitSupportReport(report);
  ASSERT_TRUE(second.ok()) << second.message();
  EXPECT_EQ(*first, *second);
  Json state = desk();
  ASSERT_EQ(state["tickets"].size(), 1u);
  // Both deliveries reach the emulator and are kept as two diagnostics, but they make only one
  // ticket.
  ASSERT_EQ(state["diagnostics"].size(), 2u);
  // Unticked: only the four keys, and the subject redacted like the note.
  EXPECT_EQ(state["diagnostics"][0]["body"], (Json{{"request_id", kRequestA},
                                                   {"subject", "token [REDACTED] leaked"},
                                                   {"category", "account"},
                                                   {"note", "from [REDACTED]/x"}}));
  std::vector<Json> sent = requestsTo("/api/launcher/diagnostics");
  ASSERT_EQ(sent.size(), 2u);
  // The raw body sent over the wire already lacks the token; it appears only in the authorization
  // header.
  EXPECT_EQ(sent[0]["body"].get<std::string>().find(token), std::string::npos);
  EXPECT_EQ(sent[0]["headers"]["authorization"], "Bearer " + token);
}

TEST_F(SupportTest, PreviewRedactsTheTailsAndProbesEveryHost) {
  signIn();
  std::string token = session.token();
  // The log tail holds the token, both as a bearer header and as a home-directory path, so the
  // preview's redaction can be checked.
  launcherLog = "GET /me Authorization: Bearer " + token + "\nsaved /home/alice/Talvo/launcher.log\n";
  testing::TcpListener game;
  // The route has the form host:port:address:port; here it points api.talvo.test port 43500 at the
  // local listener.
  std::string route = "api.talvo.test:43500:127.0.0.1:" + std::to_string(game.port());
  ::setenv("TALVO_DEV_PROBE_TO", route.c_str(), 1);
  DiagnosticPayload preview = area.PreviewSupportReport();
  ::unsetenv("TALVO_DEV_PROBE_TO");
  EXPECT_TRUE(isRequestId(preview.RequestID)) << preview.RequestID;
  EXPECT_EQ(preview.SessionUUID, "5e3c2f4a-1b2c-4d5e-8f90-123456789abc");
  EXPECT_EQ(preview.Category, "technical");
  EXPECT_EQ(preview.LauncherVersion, "3.10");
  EXPECT_EQ(preview.JRE, "not installed");
  EXPECT_EQ(preview.InstallUUID, config.current().InstallUUID);
  // The token goes first (literally), then the key rule takes "Authorization: Bearer".
  EXPECT_EQ(preview.LauncherLogTail, "GET /me [REDACTED] [REDACTED]\nsaved [REDACTED]/Talvo/launcher.log\n");
  EXPECT_EQ(preview.ClientLogTail, "client: started");
  // Each of the three pings must be digits followed by "ms".
  for (const std::string* ping : {&preview.PingGame, &preview.PingCacheCDN, &preview.PingWeb}) {
    EXPECT_TRUE(::testing::internal::RE::FullMatch(*ping, "[0-9]+ms")) << *ping;
  }
  // The pings do connect to hosts, but supportRequests counts only support paths, so the count
  // stays at zero.
  EXPECT_EQ(supportRequests(), 0u) << "a preview sends nothing";

  // Submitting the preview unchanged sends exactly what was shown, and no "ram_bytes" field.
  auto reference = area.SubmitSupportReport(preview);
  ASSERT_TRUE(reference.ok()) << reference.message();
  Json body = desk()["diagnostics"][0]["body"];
  EXPECT_EQ(body["launcher_log_tail"], preview.LauncherLogTail);
  EXPECT_EQ(body["session_uuid"], preview.SessionUUID);
  EXPECT_FALSE(body.contains("ram_bytes"));
}

TEST_F(SupportTest, ScreenshotsArriveByteIdenticalAsScreenshotPng) {
  signIn();
  std::string reference = newTicket();
  std::string png = imageBytes("\x89PNG\r\n\x1a\n", 300000);
  std::string jpeg = imageBytes("\xff\xd8\xff\xe0", 200001);
  ASSERT_TRUE(area.UploadSupportScreenshot(reference, base64(png), kRequestA).ok());
  // The second image goes up under kRequestB, then again with the same ID. The repeat succeeds,
  // but the ticket keeps two attachments while three uploads were sent.
  Status jpegUpload = area.UploadSupportScreenshot(reference, base64(jpeg), kRequestB);
  ASSERT_TRUE(jpegUpload.ok()) << jpegUpload.message();
  ASSERT_TRUE(area.UploadSupportScreenshot(reference, base64(jpeg), kRequestB).ok()) << "a repeat is harmless";
  Json attachments = desk()["tickets"][0]["attachments"];
  ASSERT_EQ(attachments.size(), 2u);
  EXPECT_EQ(attachments[0]["sha256"], sha256(png));
  EXPECT_EQ(attachments[1]["sha256"], sha256(jpeg));
  EXPECT_EQ(attachments[1]["bytes"], jpeg.size());
  // Every attachment is named screenshot.png, even though the second one starts with the other
  // format's signature.
  for (const Json& attachment : attachments) EXPECT_EQ(attachment["name"], "screenshot.png");
  std::vector<Json> uploads = requestsTo("/api/support/tickets/" + reference + "/attachments");
  ASSERT_EQ(uploads.size(), 3u);
  EXPECT_EQ(uploads[0]["headers"]["authorization"], "Bearer " + session.token());
  EXPECT_EQ(uploads[0]["headers"]["accept"], "application/json");
  // Uploads carry the bearer and an accept header, but not the install UUID.
  EXPECT_FALSE(uploads[0]["headers"].contains("x-install-uuid"));
}

TEST_F(SupportTest, RepliesAreRedactedAndAFailedOneResentMakesOneMessage) {
  signIn();
  std::string token = session.token();
  std::string reference = newTicket();
  std::string path = "/api/support/tickets/" + reference + "/messages";
  // The emulator fails the next POST to this ticket's messages with 503 and an error body. Only
  // the first reply below is affected.
  emulator.fault({{"method", "POST"}, {"path", path}, {"status", 503}, {"body", {{"error", "busy"}}}});
  // The refusal message is the "error" text from the response body.
  EXPECT_EQ(area.ReplySupportTicket(reference, "my token " + token, kRequestB).message(), "busy");
  // Two more sends under kRequestB both succeed, yet the ticket gains only one reply beside the
  // original note.
  ASSERT_TRUE(area.ReplySupportTicket(reference, "my token " + token, kRequestB).ok());
  ASSERT_TRUE(area.ReplySupportTicket(reference, "my token " + token, kRequestB).ok());
  auto ticket = area.GetSupportTicket(reference);
  ASSERT_TRUE(ticket.ok()) << ticket.message();
  ASSERT_EQ((*ticket)["messages"].size(), 2u) << "the note, then one reply";
  EXPECT_EQ((*ticket)["messages"][1]["body"], "my token [REDACTED]");
  // Every attempt, including the failed one, carries kRequestB in its JSON body.
  for (const Json& sent : requestsTo(path)) {
    EXPECT_EQ(Json::parse(sent["body"].get<std::string>())["request_id"], kRequestB);
  }
}

TEST_F(SupportTest, ListsClosesAndReopens) {
  signIn();
  std::string reference = newTicket();
  auto list = area.GetSupportTickets();
  ASSERT_TRUE(list.ok()) << list.message();
  // The list nests its tickets under "tickets" then "data".
  ASSERT_EQ((*list)["tickets"]["data"].size(), 1u);
  EXPECT_EQ((*list)["tickets"]["data"][0]["reference"], reference);
  ASSERT_TRUE(area.SetSupportTicketClosed(reference, true).ok());
  EXPECT_EQ((*area.GetSupportTicket(reference))["status"], "closed");
  // While the ticket is closed a reply is refused with "ticket is closed", and it reopens with the
  // same call given false.
  EXPECT_EQ(area.ReplySupportTicket(reference, "hi", kRequestB).message(), "ticket is closed");
  ASSERT_TRUE(area.SetSupportTicketClosed(reference, false).ok());
  EXPECT_EQ((*area.GetSupportTicket(reference))["status"], "open");
  // GETs to this path are recorded alongside the PATCHes, so only PATCH requests are checked for
  // the JSON content type and the absence of the install UUID.
  std::vector<Json> patches = requestsTo("/api/support/tickets/" + reference);
  ASSERT_FALSE(patches.empty());
  bool sawPatch = false;
  for (const Json& request : patches) {
    if (request["method"] != "PATCH") continue;
    sawPatch = true;
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    EXPECT_FALSE(request["headers"].contains("x-install-uuid"));
  }
  EXPECT_TRUE(sawPatch);
}

}  // namespace
}  // namespace talvo::support
