// Decoding the services' studio answers into the records the page reads:
// nulls for missing lists, pass-through objects kept whole, wrong types
// refused, lenient pass-through where the answer is read that way.
#include "studio/record_shape.h"

#include <gtest/gtest.h>

#include <string>

#include "studio/studio_records.h"

namespace talvo::studio {
namespace {

// A decoding failure is reported through EXPECT_TRUE and a null Json is returned, so the calling
// test goes on and fails at its comparison.
Json decoded(const std::string& text, Shape shape) {
  auto record = shapeAnswer(text, shape);
  EXPECT_TRUE(record.ok()) << (record ? "" : record.message());
  return record ? *record : Json();
}

TEST(RecordShape, ListsKeepNullAndUnknownKeysStayOut) {
  // Missing keys take the shape's defaults, so items becomes null. Keys that are present are kept,
  // and the unknown extra is dropped.
  Json list = decoded(R"({"total":2,"page":1,"per":200,"extra":true})", records::kItemList);
  EXPECT_EQ(list, Json::parse(R"({"total":2,"page":1,"per":200,"items":null})"));
  // A null entry in the list decodes as an item with id 0 and an empty name. colour, which the
  // item shape does not have, is dropped.
  Json items = decoded(R"({"items":[{"id":4,"name":"Rope","colour":"red"},null]})", records::kItemList);
  EXPECT_EQ(items["items"], Json::parse(R"([{"id":4,"name":"Rope"},{"id":0,"name":""}])"));
}

TEST(RecordShape, PassThroughFieldsTravelWholeAndLeniently) {
  // fields is passed through whole, with its nested arrays, objects and nulls.
  const std::string nested = R"({"id":7,"toml":"x = 1","fields":{"z":[1,2.5,null],"a":{"deep":"yes"},"n":null}})";
  Json detail = decoded(nested, records::kItemDetail);
  EXPECT_EQ(detail["fields"], Json::parse(R"({"z":[1,2.5,null],"a":{"deep":"yes"},"n":null})"));
  // Items, locs and sequences read "fields" leniently: anything else is {}.
  for (const char* odd : {R"("text")", "[1]", "3", "null"}) {
    Json lenient = decoded(std::string(R"({"id":7,"fields":)") + odd + "}", records::kItemDetail);
    EXPECT_EQ(lenient["fields"], Json::object()) << odd;
  }
  // A reference object and a saved interface decode directly: that fails.
  auto strict = shapeAnswer(R"({"id":7,"fields":"text"})", records::kItemDetailStrict);
  ASSERT_FALSE(strict.ok());
  EXPECT_EQ(strict.message(), "json: \"fields\" has the wrong type");
  EXPECT_FALSE(shapeAnswer(R"({"id":1,"fields":[1]})", records::kSaveResultStrict).ok());
}

TEST(RecordShape, WrongTypesFailWithTheKey) {
  struct Case {
    const char* text;
    Shape shape;
    const char* error;
  };
  // Each error names the offending key. A float such as 2.5 where an integer is expected fails
  // just as a string does, and a key nested in items is named by itself, not by a path.
  const Case cases[] = {
      {R"({"total":"2"})", records::kItemList, "json: \"total\" has the wrong type"},
      {R"({"total":2.5})", records::kItemList, "json: \"total\" has the wrong type"},
      {R"({"items":[{"id":"x"}]})", records::kItemList, "json: \"id\" has the wrong type"},
      {R"({"gates":{"a":1}})", records::kDeployResult, "json: \"gates\" has the wrong type"},
      {R"({"changed_ids":[1,"2"]})", records::kDeployResult, "json: \"changed_ids\" has the wrong type"},
      {R"([1,2])", records::kItemList, "json: expected an object, got array"},
  };
  for (const Case& c : cases) {
    auto record = shapeAnswer(c.text, c.shape);
    ASSERT_FALSE(record.ok()) << c.text;
    EXPECT_EQ(record.message(), c.error) << c.text;
  }
  // An empty answer is refused rather than decoded as an empty object.
  EXPECT_FALSE(shapeAnswer("", records::kItemList).ok());
}

TEST(RecordShape, DeployResultOmitsEmptyTextsAndKeepsNullEdits) {
  // The empty error string is left out of the record and the non-empty publish_blocker is kept.
  // The manifest keys come out sorted.
  Json result = decoded(R"({"ok":true,"pending_edits":null,"error":"","publish_blocker":"gate failed",
                            "manifest":{"b":1,"a":2},"gates":{"semantic_ok":false}})",
                        records::kDeployResult);
  EXPECT_TRUE(result["pending_edits"].is_null());
  EXPECT_FALSE(result.contains("error"));
  EXPECT_FALSE(result.contains("diagnostic"));
  EXPECT_EQ(result["publish_blocker"], "gate failed");
  EXPECT_EQ(result["manifest"], Json::parse(R"({"a":2,"b":1})"));
  // Keys absent from the answer, such as runtime and changed_ids, appear as null rather than
  // missing.
  EXPECT_TRUE(result["runtime"].is_null());
  EXPECT_EQ(result["changed_ids"], nullptr);
  // A number in pending_edits is kept, so null means the answer held none.
  EXPECT_EQ(decoded(R"({"pending_edits":3})", records::kDeployResult)["pending_edits"], 3);
}

TEST(RecordShape, AvatarLeavesOutAbsentModelsAndEmptyOptionalLists) {
  // full is absent from the answer and stays absent. Empty optional lists such as
  // retextureOriginal are dropped, while a missing number such as translateX is filled with 0.
  Json avatar = decoded(R"({"username":"A","gender":"female",
      "head":{"modelIds":[1],"recolorOriginal":[2],"recolorTarget":[3],"retextureOriginal":[],
              "parts":[{"modelId":1,"slot":2,"source":"kit","sourceId":5,"retextureTarget":[9]}]}})",
                        records::kPlayerAvatar);
  EXPECT_FALSE(avatar.contains("full"));
  const Json& head = avatar["head"];
  EXPECT_FALSE(head.contains("retextureOriginal"));
  EXPECT_FALSE(head.contains("appearanceRecolorTarget"));
  EXPECT_EQ(head["parts"][0]["retextureTarget"], Json::parse("[9]"));
  EXPECT_FALSE(head["parts"][0].contains("retextureOriginal"));
  EXPECT_EQ(head["parts"][0]["translateX"], 0);
}

TEST(RecordShape, TextForThePageKeepsPassThroughAsSent) {
  // shapeAnswerText keeps pass-through values in their sent order and literal form: 2.0 stays 2.0
  // and z stays before a. The escaped é is written as raw UTF-8 and the unknown extra is dropped.
  auto text = shapeAnswerText(R"({"id":7,"fields":{"z":1,"a":[2.0,"\u00e9"]},"extra":{"b":1}})", records::kItemDetail);
  ASSERT_TRUE(text.ok()) << text.message();
  EXPECT_NE(text->text().find("\"fields\":{\"z\":1,\"a\":[2.0,\"\xC3\xA9\"]}"), std::string::npos) << text->text();
  EXPECT_EQ(text->text().find("extra"), std::string::npos);
  // Parsed back, the text equals what shapeAnswer gives for the same answer without extra.
  EXPECT_EQ(Json::parse(text->text()),
            decoded(R"({"id":7,"fields":{"z":1,"a":[2.0,"\u00e9"]}})", records::kItemDetail));
  // Empty text, a trailing comma, invalid UTF-8 and data after the closing brace each fail with a
  // message that starts with json: .
  for (const std::string bad : {"", "{\"id\":7,}", "{\"name\":\"\xFF\"}", "{\"id\":7} 8"}) {
    auto refused = shapeAnswerText(bad, records::kItemDetail);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.message().rfind("json: ", 0), 0u) << refused.message();
  }
}

TEST(RecordShape, MeshKeepsNumberLiterals) {
  // Number literals keep their kind: 0 stays an integer and 1.5 stays a float. The absent
  // vertexSkin comes out as null.
  Json mesh = decoded(R"({"id":5,"positions":[0,1.5,-2],"bounds":[0,0,0,1,1,1],"triangleIndices":[0,1,2]})",
                      records::kReferenceMesh);
  EXPECT_TRUE(mesh["positions"][0].is_number_integer());
  EXPECT_TRUE(mesh["positions"][1].is_number_float());
  EXPECT_EQ(mesh["vertexSkin"], nullptr);
  // triangleIndices must hold integers, so 0.5 fails the whole answer.
  auto fractional = shapeAnswer(R"({"triangleIndices":[0.5]})", records::kReferenceMesh);
  EXPECT_FALSE(fractional.ok());
}

}  // namespace
}  // namespace talvo::studio
