// First-run install benchmark: the launcher installing from the services
// emulator against the command-line tools doing the same work, in three
// parts:
//   runtime    ensureJRE (download with progress and fsync, the archive's
//              SHA-256, extraction, the move into place) against curl,
//              sha256sum, unzip and mv;
//   client     ensureClient of a signed client of at least 50 MB (signed
//              metadata, protected download hashed as it streams in,
//              staging, verification of the whole bundle, the swap into
//              place) against curl alone fetching the release's four files
//              (the goal's reference, at most 1.1x) and, beside it, curl
//              with sha256sum checking the client;
//   first run  the preparation flow that RunPostLoginFlow runs after a
//              sign-in, in a fresh home: all five rows side by side, the
//              launcher document fetched from the emulator, the runtime and
//              the client installed; against the two tool runs one after the
//              other.
//
//   bench_install_client [--rounds N] [--curl PATH] [--emulator CONTROL_URL]
//
// Needs the emulator on the development build's connect-to port (run.sh
// starts it). Alternates the two sides for a few rounds, each into a fresh
// install root, prints every round and a table of the medians with each
// reference, the ratio and the goal. Figures are reported, never asserted: the exit status only
// says whether everything ran.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/preparation_flow.h"
#include "bench/bench_table.h"
#include "bench/install/bench_support.h"
#include "bench/install/client_bench.h"
#include "install/client_bundle.h"
#include "install/client_install.h"
#include "install/download_flow.h"
#include "install/runtime_install.h"

namespace {

using namespace talvo;
using namespace talvo::bench;

constexpr double kGoal = 1.25;
// The client alone: hashing as the bytes arrive, nothing read back, the
// staged files placed by rename, against curl downloading the same bytes.
constexpr double kClientGoal = 1.1;
constexpr int64_t kClientBytes = 50 * 1024 * 1024;

// The launcher's own path: ensureJRE with no payload, so it downloads.
Status installRuntime(const std::filesystem::path& root) {
  install::RuntimeProvision provision{{}, install::jreArchive("linux", "amd64")};
  Status done = install::ensureJREFrom(provision, root, root / "jre" / "bin" / "java", nullptr);
  if (done && !std::filesystem::exists(root / "jre" / "bin" / "java")) return Error("no runtime after the install");
  return done;
}

Result<double> runtimeOurs() {
  std::filesystem::path root = freshRoot("ours");
  auto start = Clock::now();
  Status done = installRuntime(root);
  double took = millisecondsSince(start);
  removeRoot(root);
  if (!done) return done.error();
  return took;
}

// The same work with the tools, each a process of its own, into `root`.
Status runtimeWithTools(const std::filesystem::path& root, const std::string& curl) {
  std::filesystem::create_directories(root);
  auto archive = talvo::install::jreArchive("linux", "amd64");
  std::string zip = (root / archive->name).string();
  std::vector<std::string> download = curlCommand(curl);
  download.insert(download.end(), {"-o", zip, archive->url + "?t=" + std::to_string(std::time(nullptr))});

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
  for (const auto* step : {&fetched, &hashed, &unpacked, &moved}) {
    if (!*step) return step->error();
  }
  return okStatus();
}

Result<double> runtimeTools(const std::string& curl) {
  std::filesystem::path root = freshRoot("tools");
  auto start = Clock::now();
  Status done = runtimeWithTools(root, curl);
  double took = millisecondsSince(start);
  removeRoot(root);
  if (!done) return done.error();
  return took;
}

Result<double> firstRunOurs() {
  std::filesystem::path root = freshRoot("first-ours");
  ::setenv("HOME", root.parent_path().c_str(), 1);  // the flow installs below the home's "Talvo"
  auto start = Clock::now();
  runPreparationFlow(nullptr, launcherPreparationWork());
  double took = millisecondsSince(start);
  // The flow never fails; what it left behind says whether it did the work.
  Result<install::TrustedClientBundle> client = install::readTrustedClientBundle(root);
  bool runtime = std::filesystem::exists(root / "jre" / "bin" / "java");
  removeRoot(root);
  if (!client) return client.error().wrap("no verified client after the flow");
  if (!runtime) return Error("no runtime after the flow");
  return took;
}

Result<double> firstRunTools(const service::LauncherPayloadFull& document, const std::string& curl) {
  std::filesystem::path root = freshRoot("first-tools");
  auto start = Clock::now();
  Status runtime = runtimeWithTools(root, curl);
  double took = millisecondsSince(start);
  removeRoot(root);
  if (!runtime) return runtime.error();
  Result<double> client = installClientTools(document, curl);
  if (!client) return client.error();
  return took + *client;
}

// One reference a side is measured against.
struct Reference {
  const char* name;
  std::function<Result<double>()> run;
  double goal;  // 0: reported only
};

// Warms every side once, then runs them in turn for `rounds` rounds (the
// order rotating, so a change in the machine's load touches all alike) and
// prints every round and the table of medians. False when a run failed.
bool compare(const char* part, const char* ours, int rounds, const std::function<Result<double>()>& launcher,
             const std::vector<Reference>& references) {
  std::printf("\n%s\n", part);
  std::vector<std::pair<std::string, std::function<Result<double>()>>> sides = {{"launcher", launcher}};
  for (const Reference& reference : references) sides.emplace_back(reference.name, reference.run);
  for (const auto& [name, side] : sides) {
    if (Result<double> warm = side(); !warm) {
      std::fprintf(stderr, "%s, %s: %s\n", part, name.c_str(), warm.message().c_str());
      return false;
    }
  }
  std::vector<std::vector<double>> times(sides.size());
  for (int round = 1; round <= rounds; ++round) {
    std::printf("  round %d:", round);
    for (size_t i = 0; i < sides.size(); ++i) {
      size_t side = (i + static_cast<size_t>(round)) % sides.size();
      Result<double> took = sides[side].second();
      if (!took) {
        std::fprintf(stderr, "%s, round %d, %s: %s\n", part, round, sides[side].first.c_str(), took.message().c_str());
        return false;
      }
      times[side].push_back(*took);
    }
    for (size_t side = 0; side < sides.size(); ++side) {
      std::printf(" %s %.1f ms%s", sides[side].first.c_str(), times[side].back(),
                  side + 1 < sides.size() ? " |" : "\n");
    }
  }
  std::vector<TableRow> rows;
  for (size_t i = 0; i < references.size(); ++i) {
    rows.push_back({ours, median(times[0]), references[i].name, median(times[i + 1]), "ms", references[i].goal});
  }
  printTable(std::string(part) + " (medians of " + std::to_string(rounds) + ")", rows);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  std::string curl = "curl";
  std::string control = "https://127.0.0.1:8443/__emulator";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--curl") curl = argv[i + 1];
    if (flag == "--emulator") control = argv[i + 1];
  }

  bool ran = compare("runtime", "ensureJRE", rounds, runtimeOurs,
                     {{"curl + sha256sum + unzip + mv", [&] { return runtimeTools(curl); }, kGoal}});

  Result<service::LauncherPayloadFull> document = publishLargeClient(control, kClientBytes);
  if (!document) {
    std::fprintf(stderr, "client: %s\n", document.message().c_str());
    return 1;
  }
  std::printf("\nclient release %s: %.1f MB\n", document->Client.Version.c_str(),
              static_cast<double>(document->Client.Size) / 1e6);
  ran = ran && compare("client", "ensureClient, first install", rounds, [&] { return installClientOurs(*document); },
                       {{"curl alone (the four files)",
                         [&] { return installClientTools(*document, curl, AfterCurl::Nothing); }, kClientGoal},
                        {"curl, then the files flushed",
                         [&] { return installClientTools(*document, curl, AfterCurl::Flush); }, 0},
                        {"curl + sha256sum", [&] { return installClientTools(*document, curl); }, 0}});
  ran = ran && compare("first run (the preparation flow)", "runPreparationFlow", rounds, firstRunOurs,
                       {{"curl + sha256sum + unzip + mv, then curl + sha256sum",
                         [&] { return firstRunTools(*document, curl); }, kGoal}});
  return ran ? 0 : 1;
}
