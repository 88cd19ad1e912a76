// What the sprite group methods accept before they send anything: keys,
// editor operations, export names and export data.
#include "studio/sprite_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo::studio {
namespace {

TEST(SpriteRules, SpriteKeysAreIndexArchiveAndFileWithoutLeadingZeros) {
  struct Case {
    std::string key;
    bool valid;
  };
  // Keys are index_archive_file, with index 4 or 5, and archive and file of up to seven digits
  // with no leading zero except a lone 0. Anything added, such as a space, newline, NUL byte or
  // path text, fails.
  const std::vector<Case> cases = {
      {"4_0_0", true},
      {"5_1234567_1234567", true},
      {"4_12_0", true},
      {"4_01_2", false},
      {"4_1_02", false},
      {"6_1_1", false},
      {"3_1_1", false},
      {"4_12345678_1", false},
      {"4_1_12345678", false},
      {"4_1", false},
      {"4_1_1_1", false},
      {"", false},
      {"4_-1_1", false},
      {"4_1_1 ", false},
      {"4_1_1\n", false},
      {"4_1_1/../x", false},
      {"4_1%2F_1", false},
      {std::string("4_1_1\0", 6), false},
      {std::string(5000, '4'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isSpriteKey(c.key), c.valid) << c.key;
}

TEST(SpriteRules, OperationsMapToTheirRequestsCaseSensitively) {
  struct Case {
    std::string operation;
    std::string method;
    std::string suffix;
  };
  // Each editor operation names one method and URL suffix. save is a PUT on the group itself, and
  // discard deletes its draft.
  const std::vector<Case> cases = {
      {"save", "PUT", ""},
      {"import", "POST", "/import"},
      {"export", "POST", "/export"},
      {"preview", "POST", "/preview"},
      {"publish", "POST", "/publish"},
      {"discard", "DELETE", "/draft"},
  };
  for (const Case& c : cases) {
    auto route = spriteActionRoute(c.operation);
    ASSERT_TRUE(route.has_value()) << c.operation;
    EXPECT_EQ(route->method, c.method) << c.operation;
    EXPECT_EQ(route->suffix, c.suffix) << c.operation;
  }
  // Matching is exact: another case, a trailing space, an unknown word or appended path text all
  // fail.
  for (const char* unsupported : {"Save", "SAVE", "draft", "", "targets", "save ", "publish/../x"}) {
    EXPECT_FALSE(spriteActionRoute(unsupported).has_value()) << unsupported;
  }
}

TEST(SpriteRules, ExportNamesAreOneSafeFileNameOfAKnownKind) {
  struct Case {
    std::string name;
    bool valid;
  };
  // A name is one component with a lowercase png, zip, json or dat extension and a non-empty stem,
  // so ..png passes and .png fails. 176 characters before .png, 180 in all, is the longest
  // accepted.
  const std::vector<Case> cases = {
      {"frame_1.png", true},
      {"group-5_1_2.zip", true},
      {"project.json", true},
      {"5_1_2.dat", true},
      {"..png", true},
      {std::string(176, 'a') + ".png", true},
      {std::string(177, 'a') + ".png", false},
      {"../x.png", false},
      {"x.gif", false},
      {".png", false},
      {"x.PNG", false},
      {"a b.png", false},
      {"x.png/", false},
      {"x.png.txt", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isExportName(c.name), c.valid) << c.name;
}

TEST(SpriteRules, ExportDataIsStandardPaddedBase64Only) {
  struct Case {
    std::string text;
    bool valid;
    std::string bytes;
  };
  // Only the standard alphabet with = padding is accepted. Unpadded length, misplaced padding,
  // three pad characters, the URL-safe - and _, and any whitespace all fail. The empty string
  // decodes to no bytes.
  const std::vector<Case> cases = {
      {"", true, ""},
      {"aGk=", true, "hi"},
      {"aGkh", true, "hi!"},
      {"AA==", true, std::string(1, '\0')},
      {"+/+/", true, "\xfb\xff\xbf"},
      {"aGk", false, ""},
      {"aG=k", false, ""},
      {"a===", false, ""},
      {"-_-_", false, ""},
      {"aGk=\n", false, ""},
      {"aG k", false, ""},
  };
  for (const Case& c : cases) {
    auto decoded = decodeStandardBase64(c.text);
    EXPECT_EQ(decoded.ok(), c.valid) << c.text;
    if (decoded.ok()) {
      EXPECT_EQ(*decoded, c.bytes) << c.text;
    } else {
      // Every refusal carries one fixed message, whatever the reason.
      EXPECT_EQ(decoded.message(), "invalid export data") << c.text;
    }
  }
}

}  // namespace
}  // namespace talvo::studio
