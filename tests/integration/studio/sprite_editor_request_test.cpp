// The studio's pass-through request against the services emulator: the body
// text travels unchanged with every header, the answer keeps its key order and
// unknown keys, 72 MiB is the most it reads, and error answers become the
// services' message.
#include <gtest/gtest.h>

#include "service/launcher_fetch.h"
#include "service/request_headers.h"
#include "studio/studio_requests.h"
#include "tests/integration/service/emulator_control.h"

namespace talvo::studio {
namespace {

// A test may install an identity source; TearDown clears it so the next test starts without one.
class SpriteEditorRequest : public testing::EmulatorTest {
 protected:
  void TearDown() override { service::setIdentitySource(nullptr); }
  const std::string url_ = service::launcherAPIBase() + "/admin/cache/sprite-editor/action";
};

TEST_F(SpriteEditorRequest, SendsTheTextUnchangedAndKeepsTheAnswersKeyOrder) {
  // Supplies the install UUID and device hash that appear as x-install-uuid and x-device-hash.
  service::setIdentitySource([] { return service::InstallationIdentity{"uuid-1", "hash-1"}; });
  // Extra spaces, 2.50 and the escaped character would all change if the body were parsed and
  // written again, so equality shows it travels as text.
  const std::string body = "{\"z\":1,  \"a\":[2.50,\"\\u00e9\"]}";
  emulator.fault({{"method", "PATCH"},
                  {"path", "/api/launcher/admin/cache/sprite-editor/action"},
                  {"status", 200},
                  {"body", R"({"zeta":1,"alpha":{"y":2,"b":3},"unknown":[null]})"}});
  Result<EncodedJson> answer = spriteEditorRequest("PATCH", url_, body, "tok-9");
  ASSERT_TRUE(answer.ok()) << answer.message();
  // OrderedJson keeps insertion order, so this dump equals the answer only if the returned text
  // kept the services' key order and the unknown key.
  EXPECT_EQ(OrderedJson::parse(answer->text()).dump(), R"({"zeta":1,"alpha":{"y":2,"b":3},"unknown":[null]})");

  Json recorded = emulator.requests();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0]["method"], "PATCH");
  EXPECT_EQ(recorded[0]["body"], body);
  const Json& headers = recorded[0]["headers"];
  // Recorded header names are lowercase; together they cover content type, accept, bearer token,
  // identity, release and user agent.
  EXPECT_EQ(headers["content-type"], "application/json");
  EXPECT_EQ(headers["accept"], "application/json");
  EXPECT_EQ(headers["authorization"], "Bearer tok-9");
  EXPECT_EQ(headers["x-device-hash"], "hash-1");
  EXPECT_EQ(headers["x-install-uuid"], "uuid-1");
  EXPECT_EQ(headers["x-talvo-client-release"], "1");
  EXPECT_EQ(headers["user-agent"], "Talvo-Launcher-Next/3.10");
}

TEST_F(SpriteEditorRequest, ReadsAtMostSeventyTwoMebibytes) {
  const std::string path = "/api/launcher/admin/cache/sprite-editor/action";
  // The two faults given as an array meet the two requests in turn: a body of exactly the limit,
  // then one byte more.
  emulator.fault(Json::array(
      {{{"path", path}, {"oversized", kSpriteEditorLimit}}, {{"path", path}, {"oversized", kSpriteEditorLimit + 1}}}));
  Result<EncodedJson> exact = spriteEditorRequest("POST", url_, "{}", "tok");
  EXPECT_TRUE(exact.ok()) << exact.message();
  Result<EncodedJson> over = spriteEditorRequest("POST", url_, "{}", "tok");
  ASSERT_FALSE(over.ok());
  // The limit is 72 MiB, 72 × 1048576 = 75497472 bytes: the exact size is read, one byte more
  // fails naming that count.
  EXPECT_EQ(over.message(), "response body exceeds 75497472 bytes");
}

TEST_F(SpriteEditorRequest, ErrorAnswersAndUndecodableBodiesFail) {
  const std::string path = "/api/launcher/admin/cache/sprite-editor/action";
  // A 409 becomes its "error" text; a 200 whose body is not JSON still fails.
  emulator.fault(Json::array({{{"path", path}, {"status", 409}, {"body", {{"error", "group changed"}}}},
                              {{"path", path}, {"status", 200}, {"body", "not json"}}}));
  Result<EncodedJson> refused = spriteEditorRequest("POST", url_, "{}", "tok");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.message(), "group changed");
  EXPECT_FALSE(spriteEditorRequest("POST", url_, "{}", "tok").ok());
}

}  // namespace
}  // namespace talvo::studio
