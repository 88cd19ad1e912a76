/*
 * Tests turning IPC log records into ingest entries and request bodies, and requeueing a failed
 * batch. It also checks encoding and decoding of ipcMsg. The last test holds the streaming
 * decodeIpcMsg to a reference decoder, built in this file on a fully parsed document, across
 * valid, mistyped, duplicate-key and malformed lines.
 */
#include "session/log_ingest.h"

#include <gtest/gtest.h>

namespace talvo::session {
namespace {

// Builds a "log" message. An empty ts lets ingestEntry fill in the flush time.
ipcMsg record(std::string level, std::string msg, std::string ts = "") {
  ipcMsg m;
  m.Type = "log";
  m.Level = std::move(level);
  m.Msg = std::move(msg);
  m.TS = std::move(ts);
  return m;
}

TEST(IngestEntry, NormalisesLevelTimeAndText) {
  struct Case {
    ipcMsg in;
    const char* level;
    const char* ts;
  };
  // Levels are uppercased and an empty level becomes INFO. A record without ts takes the flush
  // time passed as the second argument ("FLUSH").
  for (const Case& c : {Case{record("warn", "a", "2026-01-01T00:00:00Z"), "WARN", "2026-01-01T00:00:00Z"},
                        Case{record("", "a"), "INFO", "FLUSH"}, Case{record("Error", "a"), "ERROR", "FLUSH"}}) {
    entry e = ingestEntry(c.in, "FLUSH");
    EXPECT_EQ(e.Level, c.level);
    EXPECT_EQ(e.TS, c.ts);
  }
  // Messages are cut to 16000 bytes.
  EXPECT_EQ(ingestEntry(record("info", std::string(20000, 'x')), "t").Msg.size(), 16000u);
  // A character the cut would split is left out whole, so the body stays valid UTF-8.
  std::string accented = std::string(15999, 'x') + "é";
  // 15999 bytes plus the two-byte é make 16001. Cutting at 16000 would split é, so the whole
  // character goes, leaving 15999 bytes.
  EXPECT_EQ(ingestEntry(record("info", accented), "t").Msg, std::string(15999, 'x'));
}

TEST(IngestBody, WritesEntriesThenSessionWithOptionalKeysLeftOut) {
  ipcMsg withLogger = record("debug", "hello", "T1");
  withLogger.Logger = "net";
  withLogger.Throwable = "trace";
  Json body = ingestBody({withLogger, record("", "bye")}, "session-1", "T2");
  // The first entry keeps its own ts "T1". The second leaves out logger and throwable and takes
  // "T2" as its time.
  EXPECT_EQ(body.dump(), R"({"entries":[{"level":"DEBUG","logger":"net","msg":"hello","throwable":"trace","ts":"T1"},)"
                         R"({"level":"INFO","msg":"bye","ts":"T2"}],"session_uuid":"session-1"})");
}

TEST(RequeueAfterFailure, KeepsTheFailedBatchFirstOnlyBelowTheLimit) {
  struct Case {
    size_t failed, arrived, pending;
    bool batchKept;
  };
  // The failed batch stays in front only while failed plus arrived stays at 999 or below. At 1000
  // or more, as in 999+1 and 600+500, only the newer records remain.
  for (const Case& c : {Case{600, 300, 900, true}, Case{600, 500, 500, false}, Case{999, 0, 999, true},
                        Case{999, 1, 1, false}, Case{0, 5, 5, true}}) {
    std::vector<ipcMsg> batch(c.failed, record("info", "old"));
    std::vector<ipcMsg> newer(c.arrived, record("info", "new"));
    auto kept = requeueAfterFailure(batch, newer);
    ASSERT_EQ(kept.size(), c.pending) << c.failed << "+" << c.arrived;
    // A front check needs a non-empty batch, so the 0+5 case skips it.
    if (c.batchKept && c.failed > 0) {
      EXPECT_EQ(kept.front().Msg, "old");
    }
    if (c.arrived > 0) {
      EXPECT_EQ(kept.back().Msg, "new");
    }
  }
}

TEST(IpcMsg, OmitsEmptyKeysAndRefusesWrongTypes) {
  // Empty strings and an unset user_id are left out when encoding.
  EXPECT_EQ(Json(ipcMsg{.Type = "hello-ok"}).dump(), R"({"type":"hello-ok"})");
  EXPECT_EQ(Json(ipcMsg{.Type = "hello-ok", .UserID = 7}).dump(), R"({"type":"hello-ok","user_id":7})");
  // A non-string msg, text that is not JSON, and a top-level array each decode to nothing. An
  // unknown key such as extra is ignored.
  EXPECT_FALSE(decodeIpcMsg(R"({"type":"log","msg":5})"));
  EXPECT_FALSE(decodeIpcMsg("not json"));
  EXPECT_FALSE(decodeIpcMsg("[1]"));
  auto decoded = decodeIpcMsg(R"({"type":"log","msg":"m","extra":{"x":1}})");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->Msg, "m");
}

// The decoder reads the parser's events directly; it must agree with reading
// the same keys off a parsed document, line for line.
std::optional<ipcMsg> decodeThroughDocument(std::string_view line) {
  // Parses with exceptions turned off, so bad input gives a discarded value instead of throwing.
  Json json = Json::parse(line, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  ipcMsg message;
  std::pair<const char*, std::string*> fields[] = {
      {"type", &message.Type},     {"token", &message.Token}, {"session_uuid", &message.SessionUUID},
      {"reason", &message.Reason}, {"level", &message.Level}, {"logger", &message.Logger},
      {"msg", &message.Msg},       {"ts", &message.TS},       {"throwable", &message.Throwable}};
  for (auto [key, out] : fields) {
    auto it = json.find(key);
    // A null counts as absent, but any other non-string value rejects the whole message.
    if (it == json.end() || it->is_null()) continue;
    if (!it->is_string()) return std::nullopt;
    *out = it->get<std::string>();
  }
  // user_id must be an integer. Neither 1.5 nor "7" is accepted.
  if (auto it = json.find("user_id"); it != json.end() && !it->is_null()) {
    if (!it->is_number_integer()) return std::nullopt;
    message.UserID = it->get<std::int64_t>();
  }
  return message;
}

TEST(IpcMsg, DecoderAgreesWithReadingAParsedDocument) {
  const std::vector<std::string> lines = {
      R"({"type":"log","level":"warn","logger":"net","msg":"a\u00e9\n","ts":"t","throwable":"x"})",
      R"({"type":"hello","token":"t","session_uuid":"s","user_id":42})",
      R"({"type":"hello","user_id":-7})",
      R"({"type":"hello","user_id":18446744073709551615})",
      R"({"type":"hello","user_id":1.5})",
      R"({"type":"hello","user_id":"7"})",
      R"({"type":"log","msg":null,"level":null,"user_id":null})",
      R"({"type":"log","msg":["m"]})",
      R"({"type":"log","msg":{"nested":"m"}})",
      R"({"type":"log","msg":true})",
      R"({"type":"log","extra":{"msg":5,"type":[1,{"a":2}]},"msg":"kept"})",
      R"({"type":"log","msg":"first","msg":"second"})",
      R"({"type":"log","msg":5,"msg":"wins"})",
      R"({"type":"log","msg":"loses","msg":5})",
      R"({"type":"log","msg":"m","msg":null})",
      R"({})",
      R"([{"type":"log"}])",
      R"("text")",
      R"({"type":"log"} trailing)",
      R"({"type":"log",})",
      "",
      R"({"type":"log","msg":"\ud800"})",
  };
  // For each line both decoders must agree on accepting or rejecting. That includes duplicate
  // keys, keys nested under extra, trailing text and empty input.
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::optional<ipcMsg> expected = decodeThroughDocument(line);
    std::optional<ipcMsg> actual = decodeIpcMsg(line);
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
      // Compares the two results through their JSON encoding, so every field must match.
      EXPECT_EQ(Json(*actual), Json(*expected));
    }
  }
}

}  // namespace
}  // namespace talvo::session
