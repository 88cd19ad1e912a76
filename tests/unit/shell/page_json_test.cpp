// Results and event payloads reach the page as UTF-8 JSON whatever bytes
// their texts hold: invalid sequences become U+FFFD, nothing throws.
#include "shell/page_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo::shell {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(PageJson, InvalidUtf8IsReplacedNeverThrown) {
  struct Case {
    std::string text;
    std::string encoded;  // the JSON string's content
  };
  for (const Case& c : std::vector<Case>{
           {"plain", "plain"},
           {"K\xC3\xBCste \xE2\x80\x94 \xF0\x9F\x8E\xAE", "K\xC3\xBCste \xE2\x80\x94 \xF0\x9F\x8E\xAE"},
           {"\xFF.tmp", kReplacement + ".tmp"},
           {"cut \xC3", "cut " + kReplacement},
           {"overlong \xC0\xAF", "overlong " + kReplacement + kReplacement},
           {"surrogate \xED\xA0\x80!", "surrogate " + kReplacement + kReplacement + kReplacement + "!"},
           {std::string("nul\0byte", 8), "nul\\u0000byte"},
       }) {
    EXPECT_EQ(encodePageJson(Json(c.text)), "\"" + c.encoded + "\"") << c.text;
  }
}

TEST(PageJson, KeysAndNestedValuesAreRepairedToo) {
  Json payload = {{"loader", "cleanup"}, {"detail", "Removing \xFF\xFE.tmp"}, {"list", {"ok", "\x80"}}};
  payload["\xFFkey"] = 1;
  EXPECT_THROW((void)payload.dump(), Json::type_error) << "the library's default encoding throws";
  Json decoded = Json::parse(encodePageJson(payload));
  EXPECT_EQ(decoded["detail"], "Removing " + kReplacement + kReplacement + ".tmp");
  EXPECT_EQ(decoded["list"][1], kReplacement);
  EXPECT_EQ(decoded[kReplacement + "key"], 1);
}

TEST(PageJson, BareTextsAreRepairedWithoutQuotes) {
  EXPECT_EQ(pageText("open /home/\xFF/Talvo: No such file"), "open /home/" + kReplacement + "/Talvo: No such file");
  EXPECT_EQ(pageText("say \"hi\"\n"), "say \"hi\"\n");
  EXPECT_EQ(pageText(""), "");
}

}  // namespace
}  // namespace talvo::shell
