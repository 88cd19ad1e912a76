// The shared transport against the services emulator: connection reuse and
// limits, bounded bodies, time-outs, cut-off answers, and that nothing is
// sent twice.
#include "service/transport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <atomic>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "service/launcher_fetch.h"
#include "service/request_operations.h"
#include "service/talvo_transport.h"
#include "tests/integration/service/emulator_control.h"
#include "tests/integration/service/error_text.h"

namespace talvo::service {
namespace {

using std::chrono::milliseconds;
using testing::EmulatorTest;

using testing::isOneLine;
using testing::mentionsTimeOut;

using SharedTransport = EmulatorTest;

// Checks the shared transport through the emulator's request and connection counters, under faults
// that slow, cut, drop, oversize or redirect answers. Most tests go through getJSONWithLimit and
// postJSONWithLimit. The body-sink, form and refusal tests build an HttpRequest themselves and
// pass it to talvoTransport().RoundTrip. allByteValues, sha256Hex and formRequest build multipart
// forms full of awkward bytes, plus a digest to compare with the echo endpoint's answer. Each
// TEST_F starts from a reset emulator, so counters cover that test alone. The last test uses TEST
// and no emulator.
TEST_F(SharedTransport, SequentialRequestsReuseOneConnection) {
  for (int i = 0; i < 5; ++i) {
    Result<Json> document = getJSONWithLimit<Json>(launcherAPIBase(), "", milliseconds(5000), kMiB);
    ASSERT_TRUE(document.ok()) << document.message();
  }
  Json stats = emulator.stats();
  EXPECT_EQ(stats["requests"], 5);
  // Five sequential requests on one connection show it was kept alive and reused.
  EXPECT_EQ(stats["connections"], 1);
}

TEST_F(SharedTransport, AtMostEightConnectionsPerHostAndTheRestWait) {
  // Every GET to the document is held 400 ms, so concurrent requests overlap instead of finishing
  // one by one.
  emulator.fault({{"method", "GET"}, {"path", "/api/launcher"}, {"times", 0}, {"slow", {{"delayMs", 400}}}});
  std::atomic<int> succeeded{0};
  std::vector<std::thread> threads;
  // Twelve threads against a limit of eight means at least four have to wait for a free
  // connection.
  for (int i = 0; i < 12; ++i) {
    threads.emplace_back([&] {
      Result<Json> document = getJSONWithLimit<Json>(launcherAPIBase(), "", milliseconds(10000), kMiB);
      if (document.ok()) ++succeeded;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(succeeded, 12);
  Json stats = emulator.stats();
  EXPECT_EQ(stats["requests"], 12);
  EXPECT_LE(stats["connections"].get<int>(), 8);
  // At least two connections proves the requests were not serialized on one.
  EXPECT_GE(stats["connections"].get<int>(), 2) << "requests should have run side by side";
}

TEST_F(SharedTransport, WaitingForAFreeConnectionCountsAgainstTheTimeOut) {
  // Each answer takes 1500 ms against a 400 ms time-out. All ten calls must fail with time-out
  // wording, including those queued behind the eight busy connections.
  emulator.fault({{"method", "GET"}, {"path", "/api/launcher"}, {"times", 0}, {"slow", {{"delayMs", 1500}}}});
  std::vector<std::string> messages(10);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < messages.size(); ++i) {
    threads.emplace_back([&, i] {
      Result<Json> document = getJSONWithLimit<Json>(launcherAPIBase(), "", milliseconds(400), kMiB);
      messages[i] = document.ok() ? "ok" : document.message();
    });
  }
  for (auto& thread : threads) thread.join();
  for (const std::string& message : messages) {
    EXPECT_TRUE(mentionsTimeOut(message)) << message;
  }
}

TEST_F(SharedTransport, BodyLimitTable) {
  struct Case {
    const char* method;
    int status;
    int64_t size;
    std::string expected;  // empty: success
  };
  // Exactly kMiB passes and one byte more fails. For an error status the body-limit text follows
  // the "HTTP 500: " prefix.
  const std::vector<Case> cases = {
      {"GET", 200, kMiB, ""},
      {"GET", 200, kMiB + 1, "response body exceeds 1048576 bytes"},
      {"POST", 200, kMiB, ""},
      {"POST", 200, kMiB + 1, "response body exceeds 1048576 bytes"},
      {"POST", 500, kMiB + 1, "HTTP 500: response body exceeds 1048576 bytes"},
  };
  const std::string url = launcherAPIBase() + "/limit";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status) + " " + std::to_string(c.size));
    // bodyBytes sets the size of the JSON body. A passing case checks that its compact dump has
    // exactly that many bytes.
    emulator.fault(
        {{"method", c.method}, {"path", "/api/launcher/limit"}, {"status", c.status}, {"bodyBytes", c.size}});
    Result<Json> answer = std::string(c.method) == "GET"
                              ? getJSONWithLimit<Json>(url, "", milliseconds(10000), kMiB)
                              : postJSONWithLimit<Json>(url, Json::object(), "", milliseconds(10000), kMiB);
    if (c.expected.empty()) {
      ASSERT_TRUE(answer.ok()) << answer.message();
      EXPECT_EQ(answer->dump().size(), static_cast<size_t>(c.size));
    } else {
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.message(), c.expected);
    }
  }
}

TEST_F(SharedTransport, OversizedAnswerIsNeverReadWhole) {
  emulator.fault({{"path", "/api/launcher/huge"}, {"oversized", 8 * kMiB}});
  size_t delivered = 0;
  HttpRequest request;
  request.url = launcherAPIBase() + "/huge";
  request.timeout = milliseconds(10000);
  // A 1024-byte limit against an 8 MiB answer. The sink gets pieces as they arrive and must never
  // see more than 1024 bytes in total.
  request.bodyLimit = 1024;
  request.bodySink = [&](std::string_view piece) {
    delivered += piece.size();
    return okStatus();
  };
  Result<HttpResponse> response = talvoTransport().RoundTrip(request);
  ASSERT_TRUE(response.ok()) << response.message();
  // The exchange itself succeeds, and the overflow is reported in readError rather than as a
  // failed Result.
  ASSERT_TRUE(response->readError);
  EXPECT_EQ(response->readError->message(), "response body exceeds 1024 bytes");
  EXPECT_LE(delivered, 1024u);

  // Without a sink the body is buffered. When the limit is exceeded the buffered body comes back
  // empty, not cut short.
  request.bodySink = nullptr;
  emulator.fault({{"path", "/api/launcher/huge"}, {"oversized", 8 * kMiB}});
  response = talvoTransport().RoundTrip(request);
  ASSERT_TRUE(response.ok()) << response.message();
  ASSERT_TRUE(response->readError);
  EXPECT_TRUE(response->body.empty());
}

TEST_F(SharedTransport, NegativeLimitIsRefusedBeforeSending) {
  // A negative limit is refused before any connection is made, so the emulator counts no request.
  Result<Json> answer = getJSONWithLimit<Json>(launcherAPIBase(), "", milliseconds(5000), -1);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.message(), "invalid response body limit -1");
  EXPECT_EQ(emulator.stats()["requests"], 0);
}

TEST_F(SharedTransport, BrokenAnswersGiveOneLineErrorsAndAreNotRepeated) {
  // TimeOut requires time-out wording and Text requires the given substring. AnyText only needs
  // the one-line message every case is checked for.
  enum class Expect { TimeOut, Text, AnyText };
  struct Case {
    Json fault;
    Expect expect;
    std::string text;  // a part of the message, for Expect::Text
  };
  const std::vector<Case> cases = {
      {{{"slow", {{"delayMs", 3000}}}}, Expect::TimeOut, ""},
      {{{"slow", {{"chunks", 4}, {"chunkDelayMs", 300}}}}, Expect::TimeOut, ""},
      {{{"truncate", true}}, Expect::Text, "transfer closed"},
      {{{"drop", "mid-body"}}, Expect::AnyText, ""},
      {{{"status", 502}, {"body", {{"error", "bad gateway"}}}, {"truncate", true}},
       Expect::Text,
       "HTTP 502: transfer closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.dump());
    // Resetting per case makes the request count below belong to this case alone.
    emulator.reset();
    Json fault = c.fault;
    fault["method"] = "GET";
    fault["path"] = "/api/launcher";
    emulator.fault(fault);
    // 700 ms is shorter than both the 3000 ms delay and the 4 × 300 ms = 1200 ms chunked answer.
    Result<Json> answer = getJSONWithLimit<Json>(launcherAPIBase(), "", milliseconds(700), kMiB);
    ASSERT_FALSE(answer.ok());
    EXPECT_TRUE(isOneLine(answer.message())) << answer.message();
    if (c.expect == Expect::TimeOut) {
      EXPECT_TRUE(mentionsTimeOut(answer.message())) << answer.message();
    } else if (c.expect == Expect::Text) {
      EXPECT_NE(answer.message().find(c.text), std::string::npos) << answer.message();
    }
    // Exactly one request means a failed GET was not retried.
    EXPECT_EQ(emulator.stats()["requests"], 1);
  }
}

TEST_F(SharedTransport, RequestWithABodyIsNeverSentTwice) {
  const std::string url = launcherAPIBase() + "/report";
  // A first exchange leaves a kept-alive connection; the second finds the
  // service closing it after reading the request, without an answer.
  emulator.fault(
      Json::array({{{"method", "POST"}, {"path", "/api/launcher/report"}, {"status", 200}, {"body", Json::object()}},
                   {{"method", "POST"}, {"path", "/api/launcher/report"}, {"drop", "before-headers"}}}));
  // The first POST succeeds and leaves a kept-alive connection. The second is dropped after being
  // read, and it must fail rather than be resent, so the total stays at two.
  ASSERT_TRUE(postJSONWithLimit(url, {{"n", 1}}, "", milliseconds(5000), kMiB).ok());
  Status second = postJSONWithLimit(url, {{"n", 2}}, "", milliseconds(5000), kMiB);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.message(), "Empty reply from server");
  EXPECT_EQ(emulator.stats()["requests"], 2);
}

std::string allByteValues(size_t size) {
  std::string bytes(size, '\0');
  // Since 7 is odd, i*7 runs through all 256 byte values in each block of 256, and i/256 shifts
  // each block by one. For example i=1 gives 7, and i=256 gives (1792+1)&0xFF = 1.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // SHA-256 gives 32 bytes, which become 64 lower-case hex characters, high nibble first.
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i)
    hex += "0123456789abcdef"[digest[i] >> 4], hex += "0123456789abcdef"[digest[i] & 15];
  return hex;
}

HttpRequest formRequest(std::vector<FormPart> form) {
  HttpRequest request;
  request.method = "POST";
  // Posts to the emulator's echo-form endpoint, which answers with one JSON entry per field.
  request.url = std::string(build::kApiOrigin) + "/__emulator/echo-form";
  request.timeout = std::chrono::seconds(10);
  request.form = std::move(form);
  return request;
}

TEST_F(SharedTransport, FormFieldsArriveAsSentWhateverTheirBytes) {
  // Bytes that contain what a boundary line looks like, CR LF and NUL.
  std::string binary = allByteValues(3 * 1024 * 1024 + 17);
  binary.insert(1000, "\r\n--boundary\r\nContent-Disposition: form-data\r\n\r\n");
  // Each part is name, file name, content type and content. The 36-byte request_id, the binary
  // chunk and an empty note each test a different case.
  HttpRequest request = formRequest({
      {"request_id", "", "", "6f1c2a4e-0000-4000-8000-000000000001"},
      {"chunk", "chunk_0", "application/octet-stream", binary},
      {"note", "", "", ""},
  });
  Result<HttpResponse> answer = talvoTransport().RoundTrip(request);
  ASSERT_TRUE(answer.ok()) << answer.message();
  ASSERT_EQ(answer->status, 200) << answer->body;
  Json fields = Json::parse(answer->body);
  ASSERT_EQ(fields.size(), 3u) << answer->body;
  EXPECT_EQ(fields[0]["name"], "request_id");
  // A part with an empty file name comes back with a null fileName.
  EXPECT_TRUE(fields[0]["fileName"].is_null());
  EXPECT_EQ(fields[0]["size"], 36);
  EXPECT_EQ(fields[1]["name"], "chunk");
  EXPECT_EQ(fields[1]["fileName"], "chunk_0");
  EXPECT_EQ(fields[1]["type"], "application/octet-stream");
  EXPECT_EQ(fields[1]["size"], binary.size());
  // Matching size and digest show every byte arrived unchanged.
  EXPECT_EQ(fields[1]["sha256"], sha256Hex(binary));
  EXPECT_EQ(fields[2]["size"], 0);
}

TEST_F(SharedTransport, FormIsNeverSentTwice) {
  const std::string path = "/api/launcher/report";
  // The same keep-alive-then-drop pattern as for JSON bodies, now with a multipart form.
  emulator.fault(Json::array({{{"method", "POST"}, {"path", path}, {"status", 200}, {"body", Json::object()}},
                              {{"method", "POST"}, {"path", path}, {"drop", "before-headers"}}}));
  HttpRequest request = formRequest({{"screenshots[]", "screenshot.png", "", allByteValues(64 * 1024)}});
  request.url = std::string(build::kApiOrigin) + path;
  ASSERT_TRUE(talvoTransport().RoundTrip(request).ok());
  Result<HttpResponse> second = talvoTransport().RoundTrip(request);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.message(), "Empty reply from server");
  EXPECT_EQ(emulator.stats()["requests"], 2);
}

TEST_F(SharedTransport, RequestWithBodyAndFormIsRefusedBeforeSending) {
  HttpRequest request = formRequest({{"a", "", "", "b"}});
  // Setting a body as well as a form is refused before sending, with zero requests reaching the
  // emulator.
  request.body = "{}";
  Result<HttpResponse> answer = talvoTransport().RoundTrip(request);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.message(), "a request has either a body or a form");
  EXPECT_EQ(emulator.stats()["requests"], 0);
}

TEST_F(SharedTransport, RedirectsAreFollowedUpToTen) {
  // One redirect to the launcher document is followed; the answer has a motd.
  emulator.fault({{"path", "/api/launcher/old"}, {"redirect", "/api/launcher"}});
  Result<Json> moved = getJSONWithLimit<Json>(launcherAPIBase() + "/old", "", milliseconds(5000), kMiB);
  ASSERT_TRUE(moved.ok()) << moved.message();
  EXPECT_TRUE(moved->contains("motd"));

  // A redirect to itself on every request, so following can only stop at the transport's limit.
  emulator.fault({{"path", "/api/launcher/loop"}, {"redirect", "/api/launcher/loop"}, {"times", 0}});
  Result<Json> loop = getJSONWithLimit<Json>(launcherAPIBase() + "/loop", "", milliseconds(5000), kMiB);
  ASSERT_FALSE(loop.ok());
  EXPECT_TRUE(isOneLine(loop.message()));
  EXPECT_NE(loop.message().find("10"), std::string::npos) << loop.message();
  // Two requests come from the first part, and eleven from the loop: the original request plus ten
  // followed redirects.
  EXPECT_EQ(emulator.stats()["requests"], 2 + 11);
}

// TEST, not TEST_F: no emulator is reset or needed, because port 1 on loopback has nothing
// listening.
TEST(SharedTransportOffline, ClosedPortGivesTheTransportsOwnText) {
  Result<Json> answer = getJSONWithLimit<Json>("https://127.0.0.1:1/api/launcher", "", milliseconds(3000), kMiB);
  ASSERT_FALSE(answer.ok());
  EXPECT_TRUE(isOneLine(answer.message()));
  EXPECT_NE(answer.message().find("Failed to connect"), std::string::npos) << answer.message();
}

}  // namespace
}  // namespace talvo::service
