// What both halves of the install benchmark share: the clock, fresh install
// roots, the command-line tools run as processes, and curl pointed at the
// services emulator the way the launcher reaches it.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/process.h"
#include "base/result.h"
#include "bench/bench_table.h"
#include "build_settings.h"

namespace talvo::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A new, empty directory's "Talvo"; removeRoot removes the directory again.
inline std::filesystem::path freshRoot(const char* what) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string("talvo-bench-") + what + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return std::filesystem::path(pattern) / "Talvo";
}

inline void removeRoot(const std::filesystem::path& root) {
  std::error_code ignored;
  std::filesystem::remove_all(root.parent_path(), ignored);
}

// Runs a tool; a non-zero exit is an error with its standard error.
inline Result<ProcessOutcome> runTool(const std::vector<std::string>& argv) {
  Result<ProcessOutcome> ran = runProcess({argv, std::nullopt, std::chrono::seconds(300)});
  if (!ran) return ran.error();
  if (ran->exitStatus != 0) return Error(argv[0] + " failed: " + ran->stderrBytes);
  return ran;
}

// curl, quiet but for errors, failing on HTTP errors, trusting the
// emulator's CA and reaching the service hosts where the build does.
inline std::vector<std::string> curlCommand(const std::string& curl) {
  std::vector<std::string> command = {curl, "-sS", "--fail", "--cacert", build::kDevCaFile};
  std::stringstream entries(build::kDevConnectTo);
  for (std::string entry; std::getline(entries, entry, ',');) {
    command.push_back("--connect-to");
    command.push_back(entry);
  }
  return command;
}

}  // namespace talvo::bench
