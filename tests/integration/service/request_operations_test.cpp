// The request operations against the services emulator: what every request
// carries, how error answers read, the auth-required gate, and decoding.
#include "service/request_operations.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "service/launcher_fetch.h"
#include "service/request_headers.h"
#include "service/response_error.h"
#include "shell/process_context.h"
#include "tests/integration/service/emulator_control.h"
#include "tests/unit/app/recording_context.h"

namespace talvo::service {
namespace {

using std::chrono::milliseconds;

// Sends requests through getJSONWithLimit, postJSONWithLimit, putJSON, deleteJSON and getRaw
// against the emulator. It then reads back what the emulator recorded to check headers, methods
// and bodies, or checks the message a failed call returns. Before each test the fixture installs a
// RecordingContext as the process context, so "auth:required" events raised while requests run can
// be counted. Afterwards it clears that context and any identity source again. base_ is the
// launcher API base, so fault paths under /api/launcher line up with base_ + "/...".
class RequestOperations : public testing::EmulatorTest {
 protected:
  void SetUp() override {
    // The base reset runs first, so the emulator is clean before the context is installed.
    EmulatorTest::SetUp();
    shell::setProcessContext(&context_);
  }
  void TearDown() override {
    // Clears the global pointer before context_ is destroyed with the fixture. Also drops any
    // identity source a test set, so later tests start without one.
    shell::setProcessContext(nullptr);
    setIdentitySource(nullptr);
  }

  size_t authRequiredEvents() const {
    size_t count = 0;
    // The bool comparison adds 0 or 1 for each recorded event.
    for (const auto& [event, payload] : context_.events()) count += event == "auth:required";
    return count;
  }

  // The headers of the only recorded request, with lower-case names.
  Json onlyRequest() {
    // Returns the whole recorded request, not just its headers. An empty object stands in when
    // nothing was recorded, so the following lookups still run after the size check has failed.
    Json recorded = emulator.requests();
    EXPECT_EQ(recorded.size(), 1u);
    return recorded.empty() ? Json::object() : recorded[0];
  }

  testing::RecordingContext context_;
  const std::string base_ = launcherAPIBase();
};

TEST_F(RequestOperations, FirstRunHeadersWithoutTokenOrDeviceHash) {
  // An empty device hash must leave out x-device-hash entirely. The empty token below must leave
  // out authorization.
  setIdentitySource([] { return InstallationIdentity{"3f1c-uuid", ""}; });
  ASSERT_TRUE(getJSONWithLimit<Json>(base_, "", milliseconds(5000), kMiB).ok());
  Json request = onlyRequest();
  const Json& headers = request["headers"];
  EXPECT_EQ(request["method"], "GET");
  EXPECT_EQ(headers["user-agent"], "Talvo-Launcher-Next/3.10");
  EXPECT_EQ(headers["x-talvo-client-release"], "1");
  EXPECT_EQ(headers["accept"], "application/json");
  EXPECT_EQ(headers["x-install-uuid"], "3f1c-uuid");
  EXPECT_FALSE(headers.contains("x-device-hash"));
  EXPECT_FALSE(headers.contains("authorization"));
  // A GET carries neither content-type nor body. The recorded body is the empty string.
  EXPECT_FALSE(headers.contains("content-type")) << "a GET sends no body";
  EXPECT_EQ(request["body"], "");
}

TEST_F(RequestOperations, SignedInWriteCarriesEverything) {
  setIdentitySource([] { return InstallationIdentity{"3f1c-uuid", "dev-hash"}; });
  // The emulator answers this POST with 200 and {"id":7}, which the typed call decodes.
  emulator.fault({{"method", "POST"}, {"path", "/api/launcher/things"}, {"status", 200}, {"body", {{"id", 7}}}});
  Result<Json> created =
      postJSONWithLimit<Json>(base_ + "/things", {{"name", "Sword"}}, "tok-123", milliseconds(5000), kMiB);
  ASSERT_TRUE(created.ok()) << created.message();
  EXPECT_EQ((*created)["id"], 7);
  Json request = onlyRequest();
  const Json& headers = request["headers"];
  EXPECT_EQ(request["method"], "POST");
  // The recorded body is parsed back, so the check doesn't depend on key order or spacing.
  EXPECT_EQ(Json::parse(request["body"].get<std::string>()), Json({{"name", "Sword"}}));
  EXPECT_EQ(headers["content-type"], "application/json");
  // The token is sent with a "Bearer " prefix.
  EXPECT_EQ(headers["authorization"], "Bearer tok-123");
  EXPECT_EQ(headers["x-device-hash"], "dev-hash");
  EXPECT_EQ(headers["x-install-uuid"], "3f1c-uuid");
  EXPECT_EQ(headers["x-talvo-client-release"], "1");
  EXPECT_EQ(headers["user-agent"], "Talvo-Launcher-Next/3.10");
}

TEST_F(RequestOperations, PutAndDeleteSendJsonBodies) {
  // Two faults queued as one array. The DELETE answers with an empty body, and deleteJSON must
  // still succeed.
  emulator.fault(
      Json::array({{{"method", "PUT"}, {"path", "/api/launcher/x"}, {"status", 200}, {"body", {{"ok", true}}}},
                   {{"method", "DELETE"}, {"path", "/api/launcher/x"}, {"status", 200}, {"body", ""}}}));
  Result<Json> put = putJSON<Json>(base_ + "/x", {{"v", 1}}, "tok");
  ASSERT_TRUE(put.ok()) << put.message();
  EXPECT_EQ((*put)["ok"], true);
  ASSERT_TRUE(deleteJSON(base_ + "/x", {{"id", 5}}, "tok").ok());
  Json recorded = emulator.requests();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0]["method"], "PUT");
  // Bodies are serialized compactly, with no spaces.
  EXPECT_EQ(recorded[0]["body"], R"({"v":1})");
  EXPECT_EQ(recorded[1]["method"], "DELETE");
  EXPECT_EQ(recorded[1]["body"], R"({"id":5})");
  // DELETE carries a JSON body like PUT, so it also sends content-type.
  EXPECT_EQ(recorded[1]["headers"]["content-type"], "application/json");
}

TEST_F(RequestOperations, RawReadsAskForFiles) {
  Result<std::string> apk = getRaw(std::string(build::kApiOrigin) + "/Talvo.apk", "");
  ASSERT_TRUE(apk.ok()) << apk.message();
  EXPECT_EQ(*apk, "Talvo Android package placeholder (emulator)\n");
  // Raw reads send a broad Accept header rather than application/json.
  EXPECT_EQ(onlyRequest()["headers"]["accept"], "application/octet-stream, image/png, */*");

  // An error answer is read only up to 64 KiB: what is cut off isn't JSON.
  emulator.fault({{"path", "/Talvo.apk"}, {"status", 500}, {"bodyBytes", 70000}});
  Result<std::string> failed = getRaw(std::string(build::kApiOrigin) + "/Talvo.apk", "");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.message(), "HTTP 500");
}

TEST_F(RequestOperations, ErrorAnswerTexts) {
  struct Case {
    Json fault;
    std::string expected;
  };
  // A non-empty error field wins over message, and an empty error falls back to message. A body
  // that isn't a JSON object, or no body at all, gives "HTTP <status>". A 401 on a call with no
  // token still just reads its error text.
  const std::vector<Case> cases = {
      {{{"status", 422}, {"body", {{"error", ""}, {"message", "Name taken"}}}}, "Name taken"},
      {{{"status", 422}, {"body", "Name taken"}}, "HTTP 422"},
      {{{"status", 400}, {"body", {{"error", "bad_name"}, {"message", "ignored"}}}}, "bad_name"},
      {{{"status", 500}}, "HTTP 500"},
      {{{"status", 401}, {"body", {{"error", "invalid_credentials"}}}}, "invalid_credentials"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.dump());
    Json fault = c.fault;
    // Every case targets the login path, which has no route of its own otherwise.
    fault["path"] = "/api/launcher/login";
    emulator.fault(fault);
    Status status = postJSONWithLimit(base_ + "/login", {{"email", "a@b"}}, "", milliseconds(5000), kMiB);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), c.expected);
  }
  // An unknown path comes back as "not found".
  Result<Json> missing = getJSONWithLimit<Json>(base_ + "/nowhere", "", milliseconds(5000), kMiB);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "not found");
  // None of these failures raised auth:required, including the 401 sent without a token.
  EXPECT_EQ(authRequiredEvents(), 0u);
}

TEST_F(RequestOperations, ExpiredTokenSendsOneEventAcrossConcurrentFailures) {
  // Every /me request gets a 401, however many are sent.
  emulator.fault({{"path", "/api/launcher/me"}, {"status", 401}, {"body", {{"error", "unauthorized"}}}, {"times", 0}});
  const std::string token = "expired-token-" + std::string(24, 'e');
  std::vector<std::string> messages(6);
  std::vector<std::thread> threads;
  // Six threads fail at once with the same token. Each gets kLauncherAuthorizationExpired, yet
  // only one event is raised.
  for (size_t i = 0; i < messages.size(); ++i) {
    threads.emplace_back([&, i] {
      Result<Json> me = getJSONWithLimit<Json>(base_ + "/me", token, milliseconds(5000), kMiB);
      messages[i] = me.ok() ? "ok" : me.message();
    });
  }
  for (auto& thread : threads) thread.join();
  for (const std::string& message : messages) EXPECT_EQ(message, kLauncherAuthorizationExpired);
  EXPECT_EQ(authRequiredEvents(), 1u);

  Result<Json> again = getJSONWithLimit<Json>(base_ + "/me", token, milliseconds(5000), kMiB);
  EXPECT_EQ(again.message(), kLauncherAuthorizationExpired);
  EXPECT_EQ(authRequiredEvents(), 1u) << "the same token never sends the event twice";

  // A different token that fails counts as new and raises a second event.
  Result<Json> other =
      getJSONWithLimit<Json>(base_ + "/me", "new-token-" + std::string(24, 'n'), milliseconds(5000), kMiB);
  EXPECT_EQ(other.message(), kLauncherAuthorizationExpired);
  EXPECT_EQ(authRequiredEvents(), 2u);
}

TEST_F(RequestOperations, EmptyNoContentAnswerDecodesOnlyWhenAsked) {
  // Two 204 answers with empty bodies. The Status-returning call accepts it. The typed call tries
  // to decode and fails with the JSON parser's "end of input".
  emulator.fault({{"path", "/api/launcher/ack"}, {"status", 204}, {"times", 2}});
  Status none = postJSONWithLimit(base_ + "/ack", Json::object(), "", milliseconds(5000), kMiB);
  EXPECT_TRUE(none.ok()) << none.message();
  Result<Json> decoded = postJSONWithLimit<Json>(base_ + "/ack", Json::object(), "", milliseconds(5000), kMiB);
  ASSERT_FALSE(decoded.ok());
  EXPECT_NE(decoded.message().find("end of input"), std::string::npos) << decoded.message();
}

}  // namespace
}  // namespace talvo::service
