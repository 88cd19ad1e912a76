// Play benchmark: with the runtime and a signed client of real size
// installed, the time from the Play click (PlayGame) to "game:started",
// against the least any launcher must do for the same start: hashing the
// client and starting the same Java command directly. The goal's reference
// hashes with `openssl dgst -sha256`, the fastest SHA-256 a user has;
// coreutils' sha256sum, slower, is reported beside it.
//
//   bench_play_client [--rounds N] [--client-mb N] [--emulator CONTROL_URL]
//
// Needs the emulator on the development build's connect-to port (run.sh
// starts it): Play fetches the launcher document on every click. The client
// is the runnable stand-in, padded to --client-mb megabytes (64 by default);
// its script makes it exit at once, so each round waits for "game:stopped"
// before the next. The sides alternate; prints every round and a table of
// the medians with each reference, the ratio and the 1.2x goal. Figures are reported, never
// asserted: the exit status only says whether everything ran.
#include <stdlib.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

#include "app/app.h"
#include "base/paths.h"
#include "base/spawn.h"
#include "bench/bench_table.h"
#include "bench/install/bench_support.h"
#include "install/install_paths.h"
#include "service/dev_routing.h"
#include "service/transport.h"
#include "session/java_command.h"
#include "shell/headless.h"

namespace {

using namespace talvo;
using bench::Clock;

constexpr double kGoal = 1.2;
constexpr char kVersion[] = "1.0.2.0";

// No credential store: the benchmark never signs in.
class NoTokenStore : public LauncherTokenStore {
 public:
  Status Delete() override { return okStatus(); }
  Result<std::string> Load() override { return std::string(); }
  Status Save(const std::string&) override { return okStatus(); }
};

// The game events as they arrive, with their time.
class GameEvents {
 public:
  void record(const std::string& event) {
    if (event != "game:started" && event != "game:stopped") return;
    std::lock_guard lock(mutex_);
    (event == "game:started" ? started_ : stopped_) = Clock::now();
    changed_.notify_all();
  }
  void reset() {
    std::lock_guard lock(mutex_);
    started_.reset();
    stopped_.reset();
  }
  std::optional<Clock::time_point> waitForStop() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(1), [&] { return stopped_.has_value(); });
    return stopped_ ? started_ : std::nullopt;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Clock::time_point> started_, stopped_;
};

// Publishes and announces the runnable stand-in of kVersion, padded.
Status publishClient(const std::string& control, int64_t clientBytes) {
  service::Transport transport(service::TransportLimits{},
                               std::make_unique<service::DevelopmentRouting>("", build::kDevCaFile));
  service::HttpRequest request;
  request.method = "POST";
  request.url = control + "/releases";
  request.timeout = std::chrono::seconds(120);  // building and signing a large client takes a moment
  request.headers.set("Content-Type", "application/json");
  request.body = Json{{"version", kVersion}, {"runnable", true}, {"padding_bytes", clientBytes}}.dump();
  Result<service::HttpResponse> published = transport.send(request);
  if (!published) return published.error().wrap("publish client");
  if (published->status != 200) return Error("publish client: " + std::to_string(published->status));
  return okStatus();
}

std::string controlBase(const char* given) {
  if (given != nullptr) return given;
  std::string entries = build::kDevConnectTo;
  std::string first = entries.substr(0, entries.find(','));
  return "https://127.0.0.1:" + first.substr(first.rfind(':') + 1) + "/__emulator";
}

// The tools' side of one round: hash the client with `hasher`, then start
// the game; milliseconds.
Result<double> startDirectly(std::vector<std::string> hasher, const std::vector<std::string>& argv) {
  hasher.push_back(clientJarPath().string());
  auto start = Clock::now();
  Result<ProcessOutcome> hashed = bench::runTool(hasher);
  if (!hashed) return hashed.error();
  Result<pid_t> pid = spawnWithNullStreams(argv, installRoot().string());
  double took = bench::millisecondsSince(start);
  if (!pid) return pid.error();
  int status = 0;
  ::waitpid(*pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Error("the directly started client failed");
  return took;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "bench_play: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  int64_t clientMB = 64;
  const char* control = std::getenv("TALVO_EMULATOR_CONTROL");
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--rounds") {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--client-mb") {
      clientMB = std::max<int64_t>(0, std::atoll(argv[i + 1]));
    } else if (option == "--emulator") {
      control = argv[i + 1];
    } else {
      return fail("unknown option " + option);
    }
  }
  if (!build::kDevelopmentBuild) return fail("needs a development build (the emulator's routing)");

  std::filesystem::path root = bench::freshRoot("play");
  ::setenv("HOME", root.parent_path().c_str(), 1);
  std::filesystem::create_directories(root);
  std::ofstream(root / "talvo-standin.txt") << "mode=clean\nrecords=0\nrunMillis=0\n";
  if (Status published = publishClient(controlBase(control), clientMB * 1024 * 1024); !published) {
    return fail(published.message());
  }

  NoTokenStore tokens, spotify;
  ConfigStore config(tokens, spotify);
  GameState game;
  App app(config, game);
  GameEvents events;
  shell::HeadlessContext context([&events](const std::string& event, const Json&) { events.record(event); });
  app.startup(context);

  // The first Play installs the runtime and the client; it is not measured.
  if (Status first = app.PlayGame(); !first) return fail("first Play: " + first.message());
  if (!events.waitForStop()) return fail("the first game did not end");
  std::vector<std::string> command = session::javaCommandLine(javaBinPath(), clientJarPath(), config.current(), {});

  std::printf("Play benchmark: %d rounds, a %lld MB client installed, click to \"game:started\"\n", rounds,
              static_cast<long long>(clientMB));
  std::vector<double> ours, tools, openssl;
  for (int round = 1; round <= rounds; ++round) {
    events.reset();
    auto start = Clock::now();
    Status played = app.PlayGame();
    if (!played) return fail("Play: " + played.message());
    std::optional<Clock::time_point> started = events.waitForStop();
    if (!started) return fail("the game did not start and end");
    ours.push_back(std::chrono::duration<double, std::milli>(*started - start).count());

    Result<double> direct = startDirectly({"sha256sum"}, command);
    if (!direct) return fail(direct.message());
    tools.push_back(*direct);
    Result<double> viaOpenssl = startDirectly({"openssl", "dgst", "-sha256"}, command);
    if (!viaOpenssl) return fail(viaOpenssl.message());
    openssl.push_back(*viaOpenssl);
    std::printf("  round %d: Play %.1f ms | sha256sum + java start %.1f ms | openssl dgst + java start %.1f ms\n",
                round, ours.back(), tools.back(), openssl.back());
  }
  bench::printTable(
      "Play, click to \"game:started\", " + std::to_string(clientMB) + " MB client (medians of " +
          std::to_string(rounds) + ")",
      {{"PlayGame", bench::median(ours), "openssl dgst -sha256 + java start", bench::median(openssl), "ms", kGoal},
       {"PlayGame", bench::median(ours), "sha256sum + java start", bench::median(tools), "ms", 0}});
  bench::removeRoot(root);
  return 0;
}
