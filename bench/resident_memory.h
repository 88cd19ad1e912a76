// The process's own resident size, for the benchmarks that report the peak
// memory a piece of work adds: read a figure, reset the peak, do the work,
// read the peak.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace talvo::bench {

// Kilobytes of a /proc/self/status line ("VmRSS", "VmHWM"); -1 when absent.
inline long statusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  }
  return -1;
}

// Resets the peak resident size ("VmHWM") to the current one (Linux 4.0 and
// later).
inline bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

}  // namespace talvo::bench
