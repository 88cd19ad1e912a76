// What the drop and placement requests check before anything is sent: the
// terrain tile's region, plane and revision, the PNG signature of its answer,
// and the list windows and filters.
#include "studio/placement_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/drop_area.h"

namespace talvo::studio {
namespace {

// Sixty-four lowercase hex characters; each rejected revision in the table differs from it by one
// length, case or character, so every refusal points at one rule.
const std::string kRevision(64, 'a');

TEST(PlacementRules, TileRequestTable) {
  struct Case {
    int64_t region, plane;
    std::string revision;
    bool valid;
  };
  // Judging by the edges, region is accepted from 0 through 65535 and plane from 0 through 3:
  // 65536, -1, 4 and -1 each fail alongside an otherwise valid revision.
  const std::vector<Case> cases = {
      {0, 0, kRevision, true},
      {65535, 3, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true},
      {65536, 0, kRevision, false},
      {-1, 0, kRevision, false},
      {12850, 4, kRevision, false},
      {12850, -1, kRevision, false},
      {12850, 0, std::string(64, 'A'), false},
      {12850, 0, std::string(63, 'a'), false},
      {12850, 0, std::string(65, 'a'), false},
      {12850, 0, std::string(63, 'a') + "g", false},
      {12850, 0, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isTileRequest(c.region, c.plane, c.revision), c.valid) << c.region << " " << c.plane << " " << c.revision;
  }
}

TEST(PlacementRules, PngBodyNeedsTheSignatureAndMore) {
  // The eight-byte PNG signature alone is refused, so isPngBody needs at least one byte past it. A
  // body whose last signature byte differs is refused even with IHDR after it.
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  EXPECT_TRUE(isPngBody(signature + "IHDR"));
  EXPECT_FALSE(isPngBody(signature));
  EXPECT_FALSE(isPngBody(std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10)));
  EXPECT_FALSE(isPngBody(""));
  EXPECT_FALSE(isPngBody(std::string("\x89PNG\r\n\x1a\x0b", 8) + "IHDR"));
}

TEST(PlacementRules, FiltersAndWindows) {
  // Plane filters run from 0 through 15, which is wider than the 0 to 3 planes a tile request
  // takes.
  EXPECT_TRUE(isPlaneFilter(0));
  EXPECT_TRUE(isPlaneFilter(15));
  EXPECT_FALSE(isPlaneFilter(16));
  EXPECT_FALSE(isPlaneFilter(-1));
  EXPECT_TRUE(isListedFilter("fixed"));
  EXPECT_FALSE(isListedFilter("all"));
  EXPECT_FALSE(isListedFilter(""));
  struct Case {
    int64_t page, per, wantPage, wantPer;
  };
  // Page falls back to 1 when it is 0 or negative. Per falls back to 100 when it is 0 or above
  // 250, so 251 becomes 100 while 250 and 1 are kept.
  for (const Case& c : std::vector<Case>{{0, 0, 1, 100}, {-3, 250, 1, 250}, {2, 251, 2, 100}, {5, 1, 5, 1}}) {
    DropPageWindow window = dropPageRule(c.page, c.per);
    EXPECT_EQ(window.page, c.wantPage);
    EXPECT_EQ(window.per, c.wantPer);
  }
}

}  // namespace
}  // namespace talvo::studio
