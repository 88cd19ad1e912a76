// The checks and pure pieces of support reports and tickets: references,
// request ids, screenshots, the record's JSON, what a submission redacts,
// and where a reachability probe goes.
#include "support/support_checks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "service/probe_routing.h"
#include "support/diagnostic_payload.h"
#include "support/reachability.h"
#include "support/support_area.h"
#include "support/support_report.h"
#include "tests/support/tcp_listener.h"

namespace talvo::support {
namespace {

TEST(SupportChecks, TicketReferences) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"AB12CD34", true},
      {std::string(32, 'Z'), true},
      {"ab12cd34", false},
      {"AB12CD3", false},
      {std::string(33, 'Z'), false},
      {"AB12-D34", false},
      {"AB12CD34\n", false},
      {"", false},
      {"ÄB12CD34", false},
  };
  for (const auto& [reference, valid] : cases) EXPECT_EQ(isTicketReference(reference), valid) << reference;
}

TEST(SupportChecks, RequestIds) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"123e4567-e89b-12d3-a456-426614174000", true},  // version 1: any version is a request id
      {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},   {"0f8fad5b-d9cb-469f-a165-70867728950", false},
      {"0f8fad5b-d9cb-469f-a165-70867728950ez", false}, {"0f8fad5bd9cb469fa16570867728950e", false},
      {"0f8fad5b-d9cb-469f-a165_70867728950e", false},  {"", false},
  };
  for (const auto& [id, valid] : cases) EXPECT_EQ(isRequestId(id), valid) << id;
}

TEST(SupportChecks, ScreenshotsDecodeStrictlyAndWithinTenMebibytes) {
  EXPECT_EQ(decodeScreenshot("iVBORw0KGgo=").value(), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(decodeScreenshot("/9j/").value(), std::string("\xff\xd8\xff", 3));
  EXPECT_EQ(decodeScreenshot("").value(), "");
  for (const char* bad : {"iVBORw0KGgo", "iVBO Rw0KGgo=", "iVBORw0K-go=", "iV=BORw0KGgo", "a==="}) {
    EXPECT_EQ(decodeScreenshot(bad).message(), "screenshot must be at most 10 MB") << bad;
  }
  std::string exact(kMaxScreenshotBytes / 3 * 4, 'A');  // 10 MiB is not a multiple of 3: add one byte
  exact += "AA==";
  EXPECT_EQ(decodeScreenshot(exact).value().size(), kMaxScreenshotBytes);
  exact.replace(exact.size() - 4, 4, "AAA=");
  EXPECT_EQ(decodeScreenshot(exact).message(), "screenshot must be at most 10 MB");
}

TEST(DiagnosticPayload, LeavesEmptyValuesOutAndReadsWhatItWrote) {
  DiagnosticPayload unticked;
  unticked.RequestID = "0f8fad5b-d9cb-469f-a165-70867728950e";
  unticked.Subject = "Crash";
  unticked.Category = "bug";
  unticked.Note = "It crashed";
  Json json = unticked;
  EXPECT_EQ(
      json,
      (Json{{"request_id", unticked.RequestID}, {"subject", "Crash"}, {"category", "bug"}, {"note", "It crashed"}}));

  Json full = {{"request_id", "r"},   {"session_uuid", "s"},      {"launcher_version", "3.10"},
               {"os", "linux/amd64"}, {"jre", "not installed"},   {"cpu", "4 cores"},
               {"install_uuid", "i"}, {"ping_game", "3ms"},       {"ping_cache_cdn", "unreachable: x"},
               {"ping_web", "1ms"},   {"launcher_log_tail", "a"}, {"client_log_tail", "b"},
               {"ram_bytes", 5},      {"abilities", {"x"}},       {"gpu", "g"}};
  EXPECT_EQ(Json(full.get<DiagnosticPayload>()), full);
  Json wrong = {{"subject", 3}};
  EXPECT_THROW((void)wrong.get<DiagnosticPayload>(), std::exception);
}

TEST(SupportArea, ScreenshotTextIsReadInPlace) {
  Json args = Json::array({"AB12CD34", std::string(1000, 'A'), "id"});
  ArgumentText text = args[1].get<ArgumentText>();
  EXPECT_EQ(text.text.data(), args[1].get_ref<const std::string&>().data()) << "the argument was copied";
  EXPECT_EQ(text.text.size(), 1000u);
  Json number = 3;
  EXPECT_THROW((void)number.get<ArgumentText>(), std::exception);
}

TEST(SupportReport, SubmissionRedactsTheSubjectWithTheRest) {
  const std::string token = "tlv_0123456789abcdef";
  DiagnosticPayload payload;
  payload.Subject = "my token is " + token;
  payload.Note = "see /home/alice/Talvo";
  payload.LauncherLogTail = "Authorization: Bearer " + token;
  payload.ClientLogTail = "password=hunter2;";
  payload.OS = "linux/amd64";
  DiagnosticPayload sent = redactForSubmission(payload, token);
  EXPECT_EQ(sent.Subject, "my token is [REDACTED]");
  EXPECT_EQ(sent.Note, "see [REDACTED]/Talvo");
  EXPECT_EQ(sent.LauncherLogTail.find(token), std::string::npos);
  EXPECT_EQ(sent.ClientLogTail, "[REDACTED];");
  EXPECT_EQ(sent.OS, "linux/amd64");
}

TEST(ProbeRouting, MapsLikeConnectToEntries) {
  const std::string entries = "api.talvo.test:443:127.0.0.1:8455,bad,API.talvo.test:43500::9,talvo.test:443:10.0.0.1:";
  using service::mapProbe;
  using service::ProbeTarget;
  EXPECT_EQ(mapProbe(entries, "api.talvo.test", 443), (ProbeTarget{"127.0.0.1", 8455}));
  EXPECT_EQ(mapProbe(entries, "Api.Talvo.Test", 443), (ProbeTarget{"127.0.0.1", 8455}));
  EXPECT_EQ(mapProbe(entries, "api.talvo.test", 43500), (ProbeTarget{"api.talvo.test", 9}));
  EXPECT_EQ(mapProbe(entries, "talvo.test", 443), (ProbeTarget{"10.0.0.1", 443}));
  EXPECT_FALSE(mapProbe(entries, "talvo.test", 43500));
  EXPECT_FALSE(mapProbe(entries, "other.test", 443));
  EXPECT_FALSE(mapProbe("a:443:b:70000", "a", 443));
}

TEST(Reachability, TimesAnOpenPortAndNamesTheCauseOfAClosedOne) {
  testing::TcpListener open;
  ASSERT_NE(open.port(), 0);
  EXPECT_TRUE(::testing::internal::RE::FullMatch(pingHost("127.0.0.1", open.port(), kProbeTimeout), "[0-9]+ms"));

  testing::TcpListener closed;
  uint16_t port = closed.port();
  closed.close();
  std::string refused = pingHost("127.0.0.1", port, kProbeTimeout);
  EXPECT_EQ(refused, "unreachable: dial tcp 127.0.0.1:" + std::to_string(port) + ": Connection refused");
  EXPECT_EQ(pingHost("no-such-host.invalid", 443, kProbeTimeout)
                .rfind("unreachable: dial tcp no-such-host.invalid:443: lookup", 0),
            0u);
}

TEST(Reachability, DevelopmentBuildsSendTheProbeWhereTheTestSays) {
  testing::TcpListener game;
  ASSERT_NE(game.port(), 0);
  std::string entry = "game.talvo.test:43500:127.0.0.1:" + std::to_string(game.port());
  ::setenv("TALVO_DEV_PROBE_TO", entry.c_str(), 1);
  std::string answer = pingHost("game.talvo.test", 43500, kProbeTimeout);
  ::unsetenv("TALVO_DEV_PROBE_TO");
  EXPECT_TRUE(::testing::internal::RE::FullMatch(answer, "[0-9]+ms")) << answer;
}

}  // namespace
}  // namespace talvo::support
