// The progress sink every long installation operation reports through: a
// title, a detail line and a percentage from 0 to 100.
//
// An empty sink means "report nothing"; operations call it through report()
// so they never need to test for one. A sink is called on the operation's own
// thread, in order, and must not block for long.
#pragma once

#include <functional>
#include <string>

namespace talvo::install {

using ProgressSink = std::function<void(const std::string& title, const std::string& detail, int pct)>;

inline void report(const ProgressSink& sink, const std::string& title, const std::string& detail, int pct) {
  if (sink) sink(title, detail, pct);
}

}  // namespace talvo::install
