// Error answers of the services as the page sees them, and the gate in front
// of "auth:required".
#include "service/response_error.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "service/auth_gate.h"
#include "shell/process_context.h"
#include "tests/unit/app/recording_context.h"

namespace talvo::service {
namespace {

// Counts the recorded "auth:required" events. A non-null payload fails the test but is still
// counted, so the count stays comparable.
size_t authRequiredEvents(const testing::RecordingContext& context) {
  size_t count = 0;
  for (const auto& [event, payload] : context.events()) {
    if (event == "auth:required") {
      EXPECT_TRUE(payload.is_null()) << "the event has no payload";
      ++count;
    }
  }
  return count;
}

// Installs a recording context for one test and removes it afterwards.
class WithContext : public ::testing::Test {
 protected:
  // Installs the fixture's recorder as the process context, so events emitted by the code under
  // test land in context_.
  void SetUp() override { shell::setProcessContext(&context_); }
  // Resets the context to null so that later code does not emit into the destroyed recorder.
  void TearDown() override { shell::setProcessContext(nullptr); }
  testing::RecordingContext context_;
};

using LauncherAPIResponseError = WithContext;

// A non-empty string "error" wins over "message" (400 gives "bad_request"). An empty or non-string
// error falls back to "message" (404 with error 7 gives "gone"). A body that is not an object, or
// that yields neither field, gives "HTTP <status>" (plain-text 422 gives "HTTP 422").
TEST_F(LauncherAPIResponseError, TextTable) {
  struct Case {
    int status;
    std::string body;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {422, R"({"error":"","message":"Name taken"})", "Name taken"},
      {422, "Name taken", "HTTP 422"},
      {400, R"({"error":"bad_request","message":"ignored"})", "bad_request"},
      {404, R"({"error":7,"message":"gone"})", "gone"},
      {500, "", "HTTP 500"},
      {500, "[1,2]", "HTTP 500"},
      {503, R"({"error":"","message":""})", "HTTP 503"},
      {401, R"({"error":"invalid_credentials"})", "invalid_credentials"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    // The empty token means no authorization was sent, which is why the 401 row yields text and no
    // event, as checked after the loop.
    EXPECT_EQ(launcherAPIResponseError(c.status, c.body, std::nullopt, "").message(), c.expected);
  }
  EXPECT_EQ(authRequiredEvents(context_), 0u) << "a 401 without a token is an ordinary error";
}

TEST_F(LauncherAPIResponseError, UnreadableBodyIsWrapped) {
  // When a read error is passed, the message becomes "HTTP <status>: <read error>", and the body's
  // error field is not used.
  Error error = launcherAPIResponseError(502, R"({"error":"x"})", Error("unexpected EOF"), "");
  EXPECT_EQ(error.message(), "HTTP 502: unexpected EOF");
}

TEST_F(LauncherAPIResponseError, ExpiredTokenSendsOneEventPerToken) {
  const std::string tokenA = "token-a-" + std::string(32, 'a');
  const std::string tokenB = "token-b-" + std::string(32, 'b');
  // With a non-empty token a 401 yields kLauncherAuthorizationExpired, whether the body is an
  // error object or empty.
  EXPECT_EQ(launcherAPIResponseError(401, R"({"error":"expired"})", std::nullopt, tokenA).message(),
            kLauncherAuthorizationExpired);
  EXPECT_EQ(authRequiredEvents(context_), 1u);
  EXPECT_EQ(launcherAPIResponseError(401, "", std::nullopt, tokenA).message(), kLauncherAuthorizationExpired);
  EXPECT_EQ(authRequiredEvents(context_), 1u) << "same token: no second event";
  EXPECT_EQ(launcherAPIResponseError(401, "", std::nullopt, tokenB).message(), kLauncherAuthorizationExpired);
  EXPECT_EQ(authRequiredEvents(context_), 2u) << "another token arms the gate again";
}

// Sixteen threads fail with the same token at once and exactly one event may result, so checking
// and remembering the token must happen as one step.
TEST_F(LauncherAPIResponseError, ConcurrentFailuresSendOneEvent) {
  const std::string token = "token-c-" + std::string(32, 'c');
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    threads.emplace_back([&] { (void)launcherAPIResponseError(401, "", std::nullopt, token); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(authRequiredEvents(context_), 1u);
}

// Manages the context itself. The early emit, made with no context installed, must not store the
// token in the gate; otherwise the second call would be refused and the count would be 0.
TEST(EmitLauncherAuthenticationRequired, BeforeStartUpNothingIsSentOrRecorded) {
  const std::string token = "token-d-" + std::string(32, 'd');
  shell::setProcessContext(nullptr);
  emitLauncherAuthenticationRequired(token);
  testing::RecordingContext context;
  shell::setProcessContext(&context);
  emitLauncherAuthenticationRequired(token);
  shell::setProcessContext(nullptr);
  EXPECT_EQ(authRequiredEvents(context), 1u) << "the early call must not have used up the token";
}

// The gate remembers only the latest admitted token. A repeat of it is refused; any other token is
// admitted and replaces it, so "first" is admitted again after "second". The empty string behaves
// like any other token.
TEST(AuthRequiredGate, AdmitsEachTokenOnceInARow) {
  AuthRequiredGate gate;
  EXPECT_TRUE(gate.admit("first"));
  EXPECT_FALSE(gate.admit("first"));
  EXPECT_TRUE(gate.admit("second"));
  EXPECT_TRUE(gate.admit("first")) << "only the last token is remembered";
  EXPECT_TRUE(gate.admit(""));
  EXPECT_FALSE(gate.admit(""));
}

}  // namespace
}  // namespace talvo::service
