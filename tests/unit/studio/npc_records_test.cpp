// The NPC definition record keeps every null a definition carries, drops
// keys it does not know and refuses wrong types before a request is made;
// the plain save's result is cut from the detail the services answered.
#include "studio/npc_records.h"

#include <gtest/gtest.h>

#include "studio/npc_area.h"
#include "studio/record_shape.h"

namespace talvo::studio {
namespace {

const char* kFullDefinition = R"({
  "identity": {"name": "Guard", "description": null, "size": 1, "combatLevel": null},
  "models": {"body": [101, 102], "chatHead": []},
  "animations": {"standing": 808, "walking": null, "turns": null},
  "actions": [null, "Talk-to", null],
  "appearance": {"recolors": [{"from": 6798, "to": 8741}], "widthScale": null, "heightScale": 128,
                 "renderPriority": false, "lightModifier": null, "shadowModifierRaw": 0, "headIcon": null},
  "behavior": {"drawMapDot": true, "interactable": true, "rotation": null},
  "morph": null
})";

TEST(NpcDefinitionRecord, KeepsEveryNullInPlace) {
  Json definition = Json::parse(kFullDefinition);
  auto record = npcDefinitionRecord(definition);
  ASSERT_TRUE(record.ok()) << record.message();
  EXPECT_EQ(*record, definition);
  EXPECT_EQ(record->dump(), definition.dump());

  Json turning = definition;
  turning["animations"]["turns"] = {{"half", nullptr}, {"clockwise", 820}, {"anticlockwise", nullptr}};
  turning["morph"] = {{"varbit", nullptr}, {"varp", 77}, {"children", {nullptr, 3, nullptr}}};
  auto morphing = npcDefinitionRecord(turning);
  ASSERT_TRUE(morphing.ok()) << morphing.message();
  EXPECT_EQ(*morphing, turning);
}

TEST(NpcDefinitionRecord, DropsUnknownKeysAndFillsMissingOnesWithNull) {
  auto record = npcDefinitionRecord(Json::parse(R"({"identity": {"name": "Cow", "colour": "brown"}, "extra": 1})"));
  ASSERT_TRUE(record.ok()) << record.message();
  EXPECT_EQ(*record, Json::parse(R"({"identity": {"name": "Cow", "description": null, "size": null,
      "combatLevel": null}, "models": null, "animations": null, "actions": null, "appearance": null,
      "behavior": null, "morph": null})"));
}

TEST(NpcDefinitionRecord, RefusesWrongTypes) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"null", "definition: json: expected an object, got null"},
      {"[1]", "definition: json: expected an object, got array"},
      {R"({"actions": [null, 3]})", "definition: json: \"actions\" has the wrong type"},
      {R"({"morph": {"children": [1, "2"]}})", "definition: json: \"children\" has the wrong type"},
      {R"({"identity": {"size": 1.5}})", "definition: json: \"size\" has the wrong type"},
      {R"({"models": {"body": [null]}})", "definition: json: \"body\" has the wrong type"},
      {R"({"morph": 4})", "definition: json: \"morph\" has the wrong type"},
  };
  for (const Case& c : cases) {
    auto record = npcDefinitionRecord(Json::parse(c.text));
    ASSERT_FALSE(record.ok()) << c.text;
    EXPECT_EQ(record.message(), c.error) << c.text;
  }
}

TEST(NpcSaveResult, TakesSizeOfTheTomlAndTheRevisionAsDigest) {
  auto detail = shapeAnswer(R"({"id": 3, "toml": "name = \"é\"", "revision": "r1", "fields": {"modelIds": [5]}})",
                            records::kNpcDetail);
  ASSERT_TRUE(detail.ok()) << detail.message();
  EXPECT_EQ(npcSaveResult(*detail),
            Json::parse(R"({"id": 3, "size": 11, "sha256": "r1", "fields": {"modelIds": [5]}})"));
}

}  // namespace
}  // namespace talvo::studio
