// The launcher document's records: what the page receives and what the
// services' document decodes into.
#include "service/launcher_document.h"

#include <gtest/gtest.h>

#include "service/json_decode.h"

namespace talvo::service {
namespace {

TEST(LauncherStatusJson, WritesClientFieldsOnlyWhenSet) {
  // Fields by position, as the expected JSON shows: version, needs_update, maintenance,
  // maintenance text, motd, Android link, client version, client size. The empty client version
  // and the zero size make both client keys disappear.
  LauncherStatus bare{"3.10", false, false, "", "", "https://api.talvo.test/Talvo.apk", "", 0};
  EXPECT_EQ(Json(bare), Json::parse(R"({"version":"3.10","needs_update":false,"maintenance":false,
    "maintenance_text":"","motd":"","android_url":"https://api.talvo.test/Talvo.apk"})"));

  // With a client version and a size set, client_version and client_size are written.
  LauncherStatus full{"3.10", false, true, "Back soon", "Hello", "https://a/Talvo.apk", "1.2.3", 4096};
  EXPECT_EQ(Json(full), Json::parse(R"({"version":"3.10","needs_update":false,"maintenance":true,
    "maintenance_text":"Back soon","motd":"Hello","android_url":"https://a/Talvo.apk",
    "client_version":"1.2.3","client_size":4096})"));
  // The full record survives a round trip through JSON unchanged.
  EXPECT_EQ(Json(full).get<LauncherStatus>(), full);
}

TEST(UpdateStatusJson, WritesOptionalFieldsOnlyWhenSet) {
  // server_version is written even when empty. The empty message, the empty URL and the zero size
  // are left out.
  UpdateStatus bare{"3.10", "", false, false, "", "", 0};
  EXPECT_EQ(Json(bare), Json::parse(R"({"current_version":"3.10","server_version":"","needs_update":false,
    "maintenance":false})"));

  UpdateStatus full{"3.10", "3.11", false, true, "Upgrading", "https://x/l.deb", 99};
  EXPECT_EQ(Json(full), Json::parse(R"({"current_version":"3.10","server_version":"3.11","needs_update":false,
    "maintenance":true,"maintenance_message":"Upgrading","download_url":"https://x/l.deb","download_size":99})"));
  EXPECT_EQ(Json(full).get<UpdateStatus>(), full);
}

TEST(LauncherPayloadJson, DecodesTheWholeDocument) {
  // The unknown keys "extra" and "unknown" are ignored. The size 9007199254740993 is 2^53 + 1,
  // which a double cannot hold exactly, so decoding must keep integers exact.
  const char* document = R"({
    "client": {"version": "2.0.1", "url": "https://api.talvo.test/c.jar", "sha256": "ab", "size": 123,
               "manifest_url": "https://m", "manifest_signature_url": "https://s", "extra": true},
    "launcher_next": {"version": "3.11", "url": "https://l", "sha256": "cd", "size": 9007199254740993},
    "maintenance": true, "maintenance_message": "Down", "motd": "Hi", "unknown": [1]})";
  Result<LauncherPayloadFull> full = decodeJSON<LauncherPayloadFull>(document);
  ASSERT_TRUE(full.ok()) << full.message();
  LauncherPayloadFull expected{{"2.0.1", "https://api.talvo.test/c.jar", "ab", 123, "https://m", "https://s"},
                               {"3.11", "https://l", "cd", 9007199254740993},
                               true,
                               "Down",
                               "Hi"};
  EXPECT_EQ(*full, expected);

  // The same document decodes into the reduced record, which keeps launcher_next, maintenance and
  // the maintenance message and drops client and motd.
  Result<launcherPayload> reduced = decodeJSON<launcherPayload>(document);
  ASSERT_TRUE(reduced.ok()) << reduced.message();
  EXPECT_EQ(*reduced, (launcherPayload{{"3.11", "https://l", "cd", 9007199254740993}, true, "Down"}));
  // Encoding the decoded record and decoding it again gives the same record.
  EXPECT_EQ(Json(*full).get<LauncherPayloadFull>(), *full);
}

TEST(LauncherPayloadJson, MissingAndNullKeysKeepZeroValues) {
  Result<LauncherPayloadFull> full =
      decodeJSON<LauncherPayloadFull>(R"({"client":null,"motd":null,"maintenance":true})");
  ASSERT_TRUE(full.ok()) << full.message();
  // A null client or motd and the absent launcher_next all leave default values, while maintenance
  // is still read.
  EXPECT_EQ(*full, (LauncherPayloadFull{{}, {}, true, "", ""}));
}

TEST(LauncherPayloadJson, WrongShapesFail) {
  struct Case {
    const char* body;
    const char* expected;  // part of the decoder's text
  };
  // Wrong value types, a non-object top level, empty input and text trailing the object all fail.
  // Only a substring of the decoder's message is compared.
  const Case cases[] = {
      {R"({"maintenance":"yes"})", "\"maintenance\" has the wrong type"},
      {R"({"launcher_next":{"size":1.5}})", "\"size\" has the wrong type"},
      {R"({"client":"2.0"})", "\"client\" has the wrong type"},
      {R"([])", "expected an object"},
      {"", "parse error"},
      {"{\"motd\":\"x\"} trailing", "parse error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Result<LauncherPayloadFull> full = decodeJSON<LauncherPayloadFull>(c.body);
    ASSERT_FALSE(full.ok());
    EXPECT_NE(full.message().find(c.expected), std::string::npos) << full.message();
  }
}

}  // namespace
}  // namespace talvo::service
