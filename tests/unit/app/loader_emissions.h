// What a test reads back from "loader:progress" events: each row's emissions
// in order, compared as whole values.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/app/recording_context.h"

namespace talvo::testing {

struct Emission {
  std::string title, detail;
  int pct;
  bool done;
  std::string err;
  bool operator==(const Emission&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Emission& e) {
  return out << "{" << e.title << " | " << e.detail << " | " << e.pct << (e.done ? " | done" : "")
             << (e.err.empty() ? "" : " | err=" + e.err) << "}";
}

// Every row's emissions in the order they were sent. Checks on the way that
// each event is a "loader:progress" with only the payload's keys and that an
// "err" is never present but empty.
inline std::map<std::string, std::vector<Emission>> loaderRows(const RecordingContext& context) {
  std::map<std::string, std::vector<Emission>> byRow;
  for (const auto& [event, payload] : context.events()) {
    EXPECT_EQ(event, "loader:progress");
    for (const auto& [key, value] : payload.items()) {
      EXPECT_TRUE(key == "loader" || key == "title" || key == "detail" || key == "pct" || key == "done" || key == "err")
          << key;
    }
    if (payload.contains("err")) {
      EXPECT_FALSE(payload["err"].get<std::string>().empty());
    }
    byRow[payload["loader"]].push_back(
        {payload["title"], payload["detail"], payload["pct"], payload["done"], payload.value("err", std::string())});
  }
  return byRow;
}

}  // namespace talvo::testing
