// The one way every benchmark reports: a table naming, for each figure, the
// reference it is measured against, the ratio and the goal, printed as
// Markdown so it can be pasted into bench/README.md as it is.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace talvo::bench {

// The middle value (the mean of the middle two for an even count).
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct TableRow {
  std::string what;       // the launcher's side, e.g. "readTrustedClientBundle, 100 MB"
  double ours = 0;        // its median
  std::string reference;  // e.g. "openssl dgst -sha256"
  double theirs = 0;      // the reference's median
  std::string unit;       // "ms", "records/s"
  double goal = 0;        // the ratio to reach; 0: reported only
  bool higherIsBetter = false;
};

inline std::string figure(double value, const std::string& unit) {
  char text[64];
  std::snprintf(text, sizeof text, unit == "ms" ? "%.1f %s" : "%.0f %s", value, unit.c_str());
  return text;
}

// The ratio is always ours / theirs: for times the goal is a ceiling, for
// rates (higherIsBetter) a floor.
inline void printTable(const std::string& title, const std::vector<TableRow>& rows) {
  std::printf("\n%s\n\n", title.c_str());
  std::printf("| Launcher | Median | Reference | Median | Ratio | Goal |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const TableRow& row : rows) {
    double ratio = row.theirs > 0 ? row.ours / row.theirs : 0;
    std::string goal = "reported only";
    if (row.goal > 0) {
      bool met = row.higherIsBetter ? ratio >= row.goal : ratio <= row.goal;
      char text[64];
      std::snprintf(text, sizeof text, "%s %.2fx — %s", row.higherIsBetter ? "≥" : "≤", row.goal,
                    met ? "met" : "missed");
      goal = text;
    }
    std::printf("| %s | %s | %s | %s | %.2fx | %s |\n", row.what.c_str(), figure(row.ours, row.unit).c_str(),
                row.reference.c_str(), figure(row.theirs, row.unit).c_str(), ratio, goal.c_str());
  }
  std::fflush(stdout);
}

}  // namespace talvo::bench
