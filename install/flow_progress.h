// How a download reports its progress: the texts, and how often.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "install/progress.h"

namespace talvo::install {

struct FlowProgressText {
  std::string detail;
  int pct = 0;
};

// The detail and percentage for `bytes` received of `total`. A total below 1
// is unknown: "%.1f MB downloaded" at 0; otherwise "%.1f / %.1f MB" at
// bytes × 100 ÷ total, never above 100. 1 MB is 1,048,576 bytes. Pure.
FlowProgressText flowProgressText(int64_t bytes, int64_t total);

// Sends flowProgressText to `sink` (if any) with `label` as the title.
void emitFlowProgress(const ProgressSink& sink, const std::string& label, int64_t bytes, int64_t total);
// The same texts at 100: the last emission of a finished download.
void emitFlowFinal(const ProgressSink& sink, const std::string& label, int64_t bytes, int64_t total);

// Lets progress through at most once per `gap` however often data arrives:
// the first call is always due, later ones once more than `gap` has passed
// since the last due one. Not thread-safe; one download owns it.
class ProgressThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultGap{150};

  explicit ProgressThrottle(std::chrono::milliseconds gap = kDefaultGap) : gap_(gap) {}

  bool due(Clock::time_point now);

 private:
  std::chrono::milliseconds gap_;
  std::optional<Clock::time_point> last_;
};

}  // namespace talvo::install
