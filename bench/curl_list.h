// curl fetching a list of URLs in one process, as the reference side of a
// benchmark: the URLs go into a config file, each transfer's body is thrown
// away, and a failed transfer fails the run.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/process.h"
#include "base/result.h"

namespace talvo::bench {

// Runs `curl --silent --show-error --fail <options> --config <list>`;
// returns what curl wrote to standard output.
inline Result<std::string> runCurlList(const std::string& curl, const std::vector<std::string>& urls,
                                       const std::vector<std::string>& options) {
  std::filesystem::path config =
      std::filesystem::temp_directory_path() / ("talvo-bench-" + std::to_string(::getpid()) + ".curlrc");
  {
    std::ofstream out(config);
    for (const std::string& url : urls) out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
  }
  ProcessRequest run;
  run.argv = {curl, "--silent", "--show-error", "--fail"};
  run.argv.insert(run.argv.end(), options.begin(), options.end());
  run.argv.insert(run.argv.end(), {"--config", config.string()});
  run.deadline = std::chrono::seconds(120);
  Result<ProcessOutcome> outcome = runProcess(run);
  std::filesystem::remove(config);
  if (!outcome) return outcome.error();
  if (outcome->timedOut || outcome->exitStatus != 0) {
    return Error("curl failed (exit " + std::to_string(outcome->exitStatus) + "): " + outcome->stderrBytes);
  }
  return outcome->stdoutBytes;
}

}  // namespace talvo::bench
