/*
 * Turns a download's received and total bytes into the detail text and percentage sent to a
 * ProgressSink, and spaces out emissions with ProgressThrottle.
 */
#include "install/flow_progress.h"

#include <cstdio>

namespace talvo::install {
namespace {

constexpr double kMB = 1048576.0;

// snprintf cuts output past 95 characters; a pattern with one conversion ignores b.
std::string format(const char* pattern, double a, double b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

}  // namespace

FlowProgressText flowProgressText(int64_t bytes, int64_t total) {
  if (total < 1) return {format("%.1f MB downloaded", static_cast<double>(bytes) / kMB), 0};
  // Integer division truncates, so 999 of 1000 bytes shows 99, and only a complete download
  // reaches 100.
  int pct = bytes >= total ? 100 : static_cast<int>(bytes * 100 / total);
  return {format("%.1f / %.1f MB", static_cast<double>(bytes) / kMB, static_cast<double>(total) / kMB), pct};
}

void emitFlowProgress(const ProgressSink& sink, const std::string& label, int64_t bytes, int64_t total) {
  if (!sink) return;
  FlowProgressText text = flowProgressText(bytes, total);
  sink(label, text.detail, text.pct);
}

void emitFlowFinal(const ProgressSink& sink, const std::string& label, int64_t bytes, int64_t total) {
  if (!sink) return;
  sink(label, flowProgressText(bytes, total).detail, 100);
}

bool ProgressThrottle::due(Clock::time_point now) {
  // The gap must be exceeded, not just met: a call exactly gap after the last due one is refused
  // and leaves last_ unchanged.
  if (last_ && now - *last_ <= gap_) return false;
  last_ = now;
  return true;
}

}  // namespace talvo::install
