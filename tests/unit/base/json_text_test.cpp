// JSON text handed to the page unparsed: what the check lets through, and
// what the writer can and cannot produce.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/encoded_json.h"
#include "base/json.h"
#include "base/json_text_writer.h"

namespace talvo {
namespace {

TEST(EncodedJson, KeepsValidTextAsItIsAndRefusesAnythingElse) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Accepted cases include surrounding whitespace, escaped and raw UTF-8, and a bare scalar.
  // Refused cases include truncation, a trailing comma, two top-level values, a bad escape, a raw
  // control character, invalid or overlong UTF-8, NaN, and a number beyond double range.
  const std::vector<Case> cases{
      {R"({"b":1,"a":[true,null,"x"]})", true},
      {" [1.50, -0, 2e3]\n", true},
      {R"("K\u00fcste \ud83c\udfae")", true},
      {"\"K\xC3\xBCste\"", true},
      {"42", true},
      {"", false},
      {R"({"a":1)", false},
      {R"({"a":1,})", false},
      {R"({"a":1} {"b":2})", false},
      {R"(["\q"])", false},
      {"[\"tab\there\"]", false},  // a raw control character inside a string
      {"[\"\xFF\"]", false},
      {"[\"\xC0\xAF\"]", false},  // overlong
      {"NaN", false},
      {"[1e400]", false},
  };
  for (const Case& c : cases) {
    Result<EncodedJson> checked = EncodedJson::check(c.text);
    EXPECT_EQ(checked.ok(), c.valid) << c.text;
    if (checked) {
      EXPECT_EQ(checked->text(), c.text);
    } else {
      // rfind starting at position 0 can only match at the start, so this is a prefix test.
      EXPECT_EQ(checked.message().rfind("json: ", 0), 0u) << checked.message();
    }
  }
}

TEST(JsonTextWriter, WritesPiecesAsCompactJson) {
  JsonTextWriter out;
  out.beginObject();
  out.key("name \"quoted\"");
  out.string("line\nbreak <b> \xFF");
  out.key("list");
  out.beginArray();
  out.integer(std::numeric_limits<int64_t>::min());
  out.boolean(false);
  out.null();
  out.beginObject();
  out.endObject();
  out.beginArray();
  out.endArray();
  out.endArray();
  out.endObject();
  // finish is called on an rvalue, so the writer is used up once its text is taken.
  Result<EncodedJson> text = std::move(out).finish();
  ASSERT_TRUE(text.ok()) << text.message();
  EXPECT_EQ(text->text(),
            R"({"name \"quoted\"":"line\nbreak \u003cb\u003e \ufffd","list":[-9223372036854775808,false,null,{},[]]})");
  // The writer's own output must also pass the check.
  EXPECT_TRUE(EncodedJson::check(text->text()).ok());
}

// Each case breaks the nesting or the key and value order, and finish must then fail rather than
// return partial text.
TEST(JsonTextWriter, MisplacedPiecesNeverMakeText) {
  struct Case {
    const char* name;
    void (*write)(JsonTextWriter&);
  };
  const Case cases[] = {
      {"nothing", [](JsonTextWriter&) {}},
      {"unclosed object", [](JsonTextWriter& w) { w.beginObject(); }},
      {"name at the top", [](JsonTextWriter& w) { w.key("a"); }},
      {"name in an array",
       [](JsonTextWriter& w) {
         w.beginArray();
         w.key("a");
         w.null();
         w.endArray();
       }},
      {"value without a name",
       [](JsonTextWriter& w) {
         w.beginObject();
         w.null();
         w.endObject();
       }},
      {"name without a value",
       [](JsonTextWriter& w) {
         w.beginObject();
         w.key("a");
         w.endObject();
       }},
      {"two names in a row",
       [](JsonTextWriter& w) {
         w.beginObject();
         w.key("a");
         w.key("b");
         w.null();
         w.endObject();
       }},
      {"wrong closer",
       [](JsonTextWriter& w) {
         w.beginArray();
         w.endObject();
       }},
      {"two values",
       [](JsonTextWriter& w) {
         // A document holds a single top-level value, so a second one is an error.
         w.null();
         w.null();
       }},
  };
  for (const Case& c : cases) {
    JsonTextWriter out;
    c.write(out);
    EXPECT_FALSE(std::move(out).finish().ok()) << c.name;
  }
}

// Round trip from a simdjson DOM. Parsing both texts into OrderedJson compares their content. The
// later checks pin what equality alone misses: member order, 2.0 staying a float, UINT64_MAX
// staying unsigned, and 0.1 coming back as exactly the same double.
TEST(JsonTextWriter, ParsedValuesKeepOrderKindAndContent) {
  const std::string document = R"({"z":{"y":[1,-2,18446744073709551615,2.0,0.1,-1.5e-7,1e300],"x":"t\u00e9\"\\\/\t"},)"
                               R"("a":[true,false,null,{},[],""],"m":"\ud83c\udfae"})";
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  ASSERT_EQ(parser.parse(document).get(root), simdjson::SUCCESS);
  JsonTextWriter out;
  out.value(root);
  Result<EncodedJson> text = std::move(out).finish();
  ASSERT_TRUE(text.ok()) << text.message();
  OrderedJson written = OrderedJson::parse(text->text());
  EXPECT_EQ(written, OrderedJson::parse(document));
  EXPECT_EQ(written.begin().key(), "z") << "members keep their order";
  EXPECT_TRUE(written["z"]["y"][3].is_number_float()) << "2.0 stays fractional: " << text->text();
  EXPECT_TRUE(written["z"]["y"][2].is_number_unsigned());
  EXPECT_EQ(written["z"]["y"][4].get<double>(), 0.1);
}

}  // namespace
}  // namespace talvo
