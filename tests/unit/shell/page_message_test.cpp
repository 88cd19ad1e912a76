// The page's messages are read into the same documents the library's own
// parser builds, with strings moved out of the parser instead of copied.
#include "shell/page_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo::shell {
namespace {

TEST(PageMessage, BuildsTheSameDocumentAsTheLibraryParser) {
  const std::vector<std::string> texts = {
      R"({"kind":"call","method":"UploadSupportScreenshot","proof":"ab","args":["T-1","QUJD","id"]})",
      R"([])",
      R"({})",
      R"("just a string")",
      R"(null)",
      R"(-12.5e3)",
      R"(18446744073709551615)",
      R"(-9223372036854775808)",
      // Duplicate keys: the last one counts, at every depth.
      R"({"a":1,"a":[1,{"b":2,"b":{"c":null}}],"z":true})",
      // Arrays of containers: earlier siblings stay where they were put.
      R"([[1,[2,[3]]],{"x":[{},{"y":[[]]}]},[{"k":"v"}],"tail"])",
      // Escapes, a surrogate pair and a key that is empty.
      R"({"":"\u00e9\ud83d\ude00\n\"","\t":["\\","\/"]})",
      "  [1, 2 ,\n3]\t",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Json read = parsePageMessage(text);
    ASSERT_FALSE(read.is_discarded());
    EXPECT_EQ(read, Json::parse(text));
    EXPECT_EQ(read.dump(), Json::parse(text).dump());
  }
}

TEST(PageMessage, AnythingButOneValueIsDiscarded) {
  for (const std::string text : {"", " ", "{", R"({"a":})", R"([1,])", "[1] [2]", R"({"a":1}x)", R"("\ud800")",
                                 R"("unterminated)", "nul", R"({"a" 1})", "[\"\x01\"]", "01"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(parsePageMessage(text).is_discarded());
    EXPECT_TRUE(Json::parse(text, nullptr, false).is_discarded());
  }
}

TEST(PageMessage, DeepNestingNeedsNoStack) {
  // Far deeper than a recursive reader's stack would take.
  constexpr int kDepth = 200000;
  std::string text = std::string(kDepth, '[') + "7" + std::string(kDepth, ']');
  Json read = parsePageMessage(text);
  ASSERT_TRUE(read.is_array());
  const Json* inner = &read;
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_TRUE(inner->is_array() && inner->size() == 1);
    inner = &(*inner)[0];
  }
  EXPECT_EQ(*inner, 7);
  // One level short is not a value.
  EXPECT_TRUE(parsePageMessage(text.substr(1)).is_discarded());
}

TEST(PageMessage, LargeStringArrivesWhole) {
  std::string base64(14 * 1024 * 1024, 'Q');
  base64.back() = '=';
  Json read = parsePageMessage(R"({"args":["T-1",")" + base64 + R"("]})");
  ASSERT_TRUE(read.is_object());
  EXPECT_EQ(read["args"][1].get_ref<const std::string&>(), base64);
}

}  // namespace
}  // namespace talvo::shell
