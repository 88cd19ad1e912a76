// First-run runtime install benchmark: the launcher installing the Java
// runtime from the services emulator (download with progress and fsync, the
// archive's SHA-256, extraction, the move into place) against the command-line
// tools doing the same work: curl to download, sha256sum to hash, unzip to
// extract, mv to move.
//
//   bench_install_client [--rounds N] [--curl PATH]
//
// Needs the emulator on the development build's connect-to port (run.sh
// starts it). Alternates the two for a few rounds, each into a fresh install
// root, prints every round and the medians with their ratio against the
// 1.25x goal. Figures are reported, never asserted: the exit status only says
// whether everything ran.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/process.h"
#include "build_settings.h"
#include "install/download_flow.h"
#include "install/runtime_install.h"

namespace {

using namespace talvo;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.25;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::filesystem::path freshRoot(const char* what) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string("talvo-bench-") + what + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return std::filesystem::path(pattern) / "Talvo";
}

void removeRoot(const std::filesystem::path& root) {
  std::error_code ignored;
  std::filesystem::remove_all(root.parent_path(), ignored);
}

// The launcher's own path: ensureJRE with no payload, so it downloads.
Result<double> runOurs() {
  std::filesystem::path root = freshRoot("ours");
  install::RuntimeProvision provision{{}, install::jreArchive("linux", "amd64")};
  auto start = Clock::now();
  Status done = install::ensureJREFrom(provision, root, root / "jre" / "bin" / "java", nullptr);
  double took = millisecondsSince(start);
  bool valid = std::filesystem::exists(root / "jre" / "bin" / "java");
  removeRoot(root);
  if (!done) return done.error();
  if (!valid) return Error("no runtime after the install");
  return took;
}

Result<ProcessOutcome> runTool(const std::vector<std::string>& argv) {
  Result<ProcessOutcome> ran = runProcess({argv, std::nullopt, std::chrono::seconds(300)});
  if (!ran) return ran.error();
  if (ran->exitStatus != 0) return Error(argv[0] + " failed: " + ran->stderrBytes);
  return ran;
}

// The same work with the tools, each a process of its own.
Result<double> runTools(const std::string& curl) {
  std::filesystem::path root = freshRoot("tools");
  std::filesystem::create_directories(root);
  auto archive = talvo::install::jreArchive("linux", "amd64");
  std::string zip = (root / archive->name).string();
  std::vector<std::string> download = {curl, "-sS", "--fail", "-o", zip, "--cacert", build::kDevCaFile};
  std::stringstream entries(build::kDevConnectTo);
  for (std::string entry; std::getline(entries, entry, ',');) {
    download.push_back("--connect-to");
    download.push_back(entry);
  }
  download.push_back(archive->url + "?t=" + std::to_string(std::time(nullptr)));

  auto start = Clock::now();
  Result<ProcessOutcome> fetched = runTool(download);
  Result<ProcessOutcome> hashed = fetched ? runTool({"sha256sum", zip}) : fetched;
  bool matches = hashed && hashed->stdoutBytes.starts_with(archive->sha256);
  Result<ProcessOutcome> unpacked = matches ? runTool({"unzip", "-q", "-o", zip, "-d", root.string()})
                                            : Result<ProcessOutcome>(Error("sha256 mismatch"));
  std::filesystem::path top;
  if (unpacked) {
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
      if (entry.path().filename().string().starts_with("jdk-")) top = entry.path();
    }
  }
  Result<ProcessOutcome> moved = !top.empty() ? runTool({"mv", top.string(), (root / "jre").string()})
                                              : Result<ProcessOutcome>(Error("nothing unpacked"));
  std::filesystem::remove(zip);
  double took = millisecondsSince(start);
  removeRoot(root);
  for (const auto* step : {&fetched, &hashed, &unpacked, &moved}) {
    if (!*step) return step->error();
  }
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string curl = "curl";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--curl") curl = argv[i + 1];
  }
  // Warm both paths once (page cache, TLS, the emulator's archive in memory).
  if (Result<double> warm = runOurs(); !warm) {
    std::fprintf(stderr, "ours: %s\n", warm.message().c_str());
    return 1;
  }
  if (Result<double> warm = runTools(curl); !warm) {
    std::fprintf(stderr, "tools: %s\n", warm.message().c_str());
    return 1;
  }

  std::vector<double> ours, tools;
  std::printf("round  launcher ms  curl+sha256sum+unzip ms\n");
  for (int round = 1; round <= rounds; ++round) {
    Result<double> a = round % 2 == 1 ? runOurs() : runTools(curl);
    Result<double> b = round % 2 == 1 ? runTools(curl) : runOurs();
    if (!a || !b) {
      std::fprintf(stderr, "round %d: %s\n", round, (!a ? a : b).message().c_str());
      return 1;
    }
    double mine = round % 2 == 1 ? *a : *b;
    double theirs = round % 2 == 1 ? *b : *a;
    ours.push_back(mine);
    tools.push_back(theirs);
    std::printf("%5d  %11.1f  %23.1f\n", round, mine, theirs);
  }
  double ratio = median(ours) / median(tools);
  std::printf("median launcher %.1f ms, tools %.1f ms: ratio %.2fx (goal at most %.2fx) %s\n", median(ours),
              median(tools), ratio, kGoal, ratio <= kGoal ? "within goal" : "OVER GOAL");
  return 0;
}
