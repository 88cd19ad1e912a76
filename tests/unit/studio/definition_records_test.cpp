// The records of the authoritative definitions and the shops as the page
// receives them: maps of source files typed entry by entry, null where the
// services leave a draft or a count out, empty optional texts left out; the
// kind and the shop list's paging.
#include "studio/definition_records.h"

#include <gtest/gtest.h>

#include <string>

#include "studio/definition_area.h"
#include "studio/record_shape.h"
#include "studio/stores_area.h"
#include "studio/stores_records.h"

namespace talvo::studio {
namespace {

TEST(DefinitionRecords, PreviewTypesEverySourceFileAndLeavesOutAnEmptyToken) {
  auto preview = shapeAnswer(R"({"ids":[2,3],"safeToPublish":false,"planToken":"","expiresAt":"",
      "sourceFiles":{"npcs.cfg":{"path":"data/cfg/npcs.cfg","sha256":"ab","bytes":10,"extra":1}},
      "onlinePlayers":{"available":false,"count":null,"error":"game service down"},
      "gates":[{"name":"zero_players","passed":false,"detail":"1 player online."}]})",
                             records::kDefinitionPreview);
  ASSERT_TRUE(preview.ok()) << preview.message();
  EXPECT_EQ((*preview)["sourceFiles"],
            Json::parse(R"({"npcs.cfg":{"path":"data/cfg/npcs.cfg","sha256":"ab","bytes":10}})"));
  EXPECT_EQ((*preview)["candidateFiles"], nullptr);
  EXPECT_FALSE(preview->contains("planToken"));
  EXPECT_FALSE(preview->contains("expiresAt"));
  EXPECT_TRUE((*preview)["onlinePlayers"]["count"].is_null());
  EXPECT_EQ((*preview)["gates"][0]["detail"], "1 player online.");

  auto wrong = shapeAnswer(R"({"sourceFiles":{"a":{"bytes":"10"}}})", records::kDefinitionPreview);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.message(), "json: \"bytes\" has the wrong type");
  EXPECT_FALSE(shapeAnswer(R"({"sourceFiles":{"a":3}})", records::kDefinitionPreview).ok());
  EXPECT_FALSE(shapeAnswer(R"({"sourceFiles":[]})", records::kDefinitionPreview).ok());
}

TEST(DefinitionRecords, DetailKeepsOtherValuesAndANullDraft) {
  auto detail = shapeAnswer(R"({"id":4151,"status":"staged","definition":{"price":1,"custom":{"x":[1]}},
      "draft":null,"publicationEffect":"restarts the game service"})",
                            records::kDefinitionDetail);
  ASSERT_TRUE(detail.ok()) << detail.message();
  EXPECT_EQ((*detail)["definition"], Json::parse(R"({"price":1,"custom":{"x":[1]}})"));
  EXPECT_EQ((*detail)["liveDefinition"], Json::object());
  EXPECT_TRUE((*detail)["draft"].is_null());
  EXPECT_EQ((*detail)["revision"], "");

  auto publication = shapeAnswer(R"({"published":true,"ids":[2]})", records::kDefinitionPublication);
  ASSERT_TRUE(publication.ok());
  EXPECT_TRUE((*publication)["auditReceiptId"].is_null());
  EXPECT_EQ((*publication)["receipt"], Json::object());
}

TEST(DefinitionRecords, KindsAndShopPaging) {
  EXPECT_TRUE(isDefinitionKind("item"));
  EXPECT_TRUE(isDefinitionKind("npc"));
  for (const char* kind : {"Item", "NPC", "", "items", "npc "}) EXPECT_FALSE(isDefinitionKind(kind)) << kind;

  struct Case {
    int64_t page, per, wantPage, wantPer;
  };
  for (const Case& c : {Case{0, 0, 1, 50}, Case{-3, 200, 1, 200}, Case{2, 201, 2, 50}, Case{5, 1, 5, 1}}) {
    PageWindow window = storesPageRule(c.page, c.per);
    EXPECT_EQ(window.page, c.wantPage) << c.page;
    EXPECT_EQ(window.per, c.wantPer) << c.per;
  }
}

TEST(StoreRecords, SavePayloadKeepsOnlyItsKeysAndRefusesWrongTypes) {
  auto payload = shapeRecord(Json::parse(R"({"expectedRevision":"r1","name":"Axes","npcId":519,"extra":true,
      "items":[{"position":0,"itemId":1351,"amount":3,"buyPrice":-1,"sellPrice":20,"itemName":"Bronze axe"}]})"),
                             records::kStoreSavePayload);
  ASSERT_TRUE(payload.ok()) << payload.message();
  EXPECT_FALSE(payload->contains("extra"));
  EXPECT_EQ((*payload)["items"][0],
            Json::parse(R"({"position":0,"itemId":1351,"amount":3,"buyPrice":-1,"sellPrice":20})"));
  EXPECT_FALSE(shapeRecord(Json::parse(R"({"items":[{"buyPrice":"-1"}]})"), records::kStoreSavePayload).ok());
}

}  // namespace
}  // namespace talvo::studio
