/*
 * Finds a Java runtime new enough for the map editors by running each candidate with -version and
 * reading the major version from its output. The candidates are tried in order: the launcher's
 * private runtime, then JAVA_HOME's bin, then the one on PATH. The first that passes is returned.
 */
#include "support/map_editor_java.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <vector>

#include "app/config/patterns.h"
#include "base/process.h"

namespace talvo::support {
namespace fs = std::filesystem;
namespace {

constexpr size_t kVersionOutputScan = 4096;
constexpr std::chrono::seconds kVersionDeadline{3};

bool reportsModernJava(const fs::path& java) {
  Result<ProcessOutcome> ran = runProcess({.argv = {java.string(), "-version"}, .deadline = kVersionDeadline});
  // A failed start, a run past three seconds or a nonzero exit each reject the candidate.
  if (!ran || ran->timedOut || ran->exitStatus != 0) return false;
  // Java writes its version to standard error; either stream counts.
  std::optional<int> major = javaMajorVersion(ran->stdoutBytes + ran->stderrBytes);
  return major && *major >= kMinMapEditorJava;
}

}  // namespace

std::optional<int> javaMajorVersion(std::string_view output) {
  // Line by line, within a fixed prefix: the regex never sees a long text.
  std::string_view scan = output.substr(0, kVersionOutputScan);
  while (!scan.empty()) {
    size_t end = scan.find('\n');
    std::string line(scan.substr(0, end));
    std::smatch match;
    if (std::regex_search(line, match, processPatterns().javaMajorVersion)) {
      int major = 0;
      std::string digits = match[1].str();
      auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), major);
      // The first matching line decides the result. Digits that don't parse whole, such as a value
      // too large for int, give nothing instead of moving on to later lines.
      if (error == std::errc() && rest == digits.data() + digits.size()) return major;
      return std::nullopt;
    }
    if (end == std::string_view::npos) break;
    scan.remove_prefix(end + 1);
  }
  return std::nullopt;
}

Result<fs::path> findMapEditorJava(const fs::path& privateJava) {
  std::vector<fs::path> candidates{privateJava};
  std::string executable = privateJava.filename().string();
  // The later candidates reuse the private runtime's file name, or "java" when that path ends
  // without one.
  if (executable.empty()) executable = "java";
  if (const char* home = std::getenv("JAVA_HOME"); home != nullptr && fs::path(home).is_absolute()) {
    candidates.push_back(fs::path(home) / "bin" / executable);
  }
  if (auto onPath = findExecutable(executable)) candidates.emplace_back(*onPath);
  for (const fs::path& candidate : candidates) {
    // A relative candidate is skipped here, whether it is the private runtime or the PATH result;
    // JAVA_HOME was already required to be absolute.
    if (!candidate.is_absolute()) continue;
    if (reportsModernJava(candidate)) return candidate;
  }
  return Error(
      "map editors require Java 17 or newer. Install Java 21 or restart Talvo Launcher to repair its Java runtime");
}

}  // namespace talvo::support
