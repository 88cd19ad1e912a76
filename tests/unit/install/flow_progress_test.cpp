// The download's progress texts and how often it reports.
#include "install/flow_progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/install/install_test_support.h"

namespace talvo::install {
namespace {

using namespace std::chrono_literals;

// Sizes are shown in units of 1048576 bytes with one decimal, and a total of zero or less gives "N
// MB downloaded" with 0 percent. Otherwise pct is bytes * 100 / total in integers, capped at 100:
// 1 of 3 gives 33, and 10485759 of 10485760 gives 99.
TEST(FlowProgressText, Table) {
  struct Case {
    int64_t bytes;
    int64_t total;
    std::string detail;
    int pct;
  };
  const std::vector<Case> cases = {
      {0, 0, "0.0 MB downloaded", 0},
      {1572864, 0, "1.5 MB downloaded", 0},
      {1572864, -1, "1.5 MB downloaded", 0},
      {0, 10485760, "0.0 / 10.0 MB", 0},
      {5242880, 10485760, "5.0 / 10.0 MB", 50},
      {10485759, 10485760, "10.0 / 10.0 MB", 99},  // integer division: never 100 before the end
      {10485760, 10485760, "10.0 / 10.0 MB", 100},
      {20971520, 10485760, "20.0 / 10.0 MB", 100},  // more than announced: capped
      {1, 3, "0.0 / 0.0 MB", 33},
  };
  for (const Case& c : cases) {
    FlowProgressText text = flowProgressText(c.bytes, c.total);
    EXPECT_EQ(text.detail, c.detail) << c.bytes << "/" << c.total;
    EXPECT_EQ(text.pct, c.pct) << c.bytes << "/" << c.total;
  }
}

// The final report keeps the label and the size text but always says 100 percent, here with an
// unknown total of 0. A null sink is skipped.
TEST(FlowProgressEmission, ProgressAndFinalUseTheLabelAndFinalIsAlways100) {
  std::vector<testing::Emission> seen;
  ProgressSink sink = [&](const std::string& t, const std::string& d, int p) { seen.push_back({t, d, p}); };
  emitFlowProgress(sink, "Downloading Java runtime", 1048576, 4194304);
  emitFlowFinal(sink, "Downloading Java runtime", 1048576, 0);
  emitFlowProgress(nullptr, "ignored", 1, 2);  // no sink: nothing happens, nothing breaks
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Downloading Java runtime");
  EXPECT_EQ(seen[0].detail, "1.0 / 4.0 MB");
  EXPECT_EQ(seen[0].pct, 25);
  EXPECT_EQ(seen[1].detail, "1.0 MB downloaded");
  EXPECT_EQ(seen[1].pct, 100);
}

// A call is due when it is the first, or when it comes more than 150 ms after the last call let
// through. So 150 ms after the start is held back and 151 is due; then 301 is only 150 after 151
// and waits until 302.
TEST(ProgressThrottle, FirstCallAlwaysThenOnlyAfterMoreThanTheGap) {
  ProgressThrottle throttle;
  auto start = ProgressThrottle::Clock::time_point{} + 10s;
  struct Step {
    std::chrono::milliseconds at;
    bool due;
  };
  // Gaps are measured from the last call that was let through.
  const std::vector<Step> steps = {{0ms, true},    {1ms, false},   {150ms, false}, {151ms, true},
                                   {200ms, false}, {301ms, false}, {302ms, true},  {5000ms, true}};
  for (const Step& step : steps) EXPECT_EQ(throttle.due(start + step.at), step.due) << step.at.count();
}

}  // namespace
}  // namespace talvo::install
