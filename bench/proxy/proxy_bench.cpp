// Asset proxy benchmark: 200 item icons asked of the page's own origin at
// once, the way the page's image requests reach it (each on a worker of its
// own through the page handler, answered on a main thread), against the curl
// tool fetching the same 200 files from the web origin with --parallel.
//
//   bench_proxy_client [--icons N] [--rounds N] [--curl PATH]
//
// Needs the emulator on the development build's connect-to port (run.sh
// starts it). Every round starts cold for both: our side gets a transport of
// its own (no kept-alive connection from the last round), curl is a new
// process. Figures per round: the time until the last image was answered and
// the emulator's connection count; then a table of the medians with curl's
// figures as the reference and the ratio against the goal (at most 1.3x of
// curl with the same connection budget, and no more connections than the
// transport's per-host limit). curl's time is the wall time of its process,
// start-up included. Figures are reported, never asserted: the exit status
// only says whether everything ran.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/process.h"
#include "bench/bench_table.h"
#include "bench/curl_list.h"
#include "bench/emulator_control.h"
#include "build_settings.h"
#include "desktop/asset_proxy.h"
#include "frontend/frontend_files.h"
#include "service/dev_routing.h"
#include "service/talvo_transport.h"
#include "service/transport.h"
#include "shell/main_thread.h"
#include "shell/page_handler.h"
#include "shell/page_worker.h"

namespace {

using talvo::bench::median;

using namespace talvo;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.3;
constexpr long kPerHostLimit = service::TransportLimits{}.maxConnectionsPerHost;
// Icon ids start here: the emulator's few odd icons (a JPEG) sit below it.
constexpr int kFirstIcon = 1000;

// The bench's main thread: answers posted by the workers run here, as they
// run on the GTK main thread in the window.
class QueueThread : public shell::MainThread {
 public:
  // Runs posted tasks until `done` says stop.
  void runUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !tasks_.empty(); });
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
  }

 protected:
  void queue(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ready_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

std::string hostOf(std::string_view origin) { return std::string(origin.substr(std::string_view("https://").size())); }

// The development connect-to entry for `host`, e.g. "talvo.test:443:127.0.0.1:8443".
std::string connectTo(const std::string& host) {
  std::stringstream entries(build::kDevConnectTo);
  std::string entry;
  while (std::getline(entries, entry, ',')) {
    if (entry.rfind(host + ":", 0) == 0) return entry;
  }
  return {};
}

std::string controlBase() {
  if (const char* given = std::getenv("TALVO_EMULATOR_CONTROL")) return given;
  std::string entry = connectTo(hostOf(build::kApiOrigin));
  return "https://127.0.0.1:" + entry.substr(entry.rfind(':') + 1) + "/__emulator";
}

int fail(const std::string& message) {
  std::fprintf(stderr, "bench_proxy: %s\n", message.c_str());
  return 1;
}

// Our run: every icon asked at once; milliseconds until the last answer.
Result<double> runOurs(int icons) {
  service::Transport transport(service::TransportLimits{},
                               std::make_unique<service::DevelopmentRouting>(build::kDevConnectTo, build::kDevCaFile));
  service::talvoUserAgentTransport wrapper{transport};
  desktop::AssetProxy proxy(build::kWebOrigin,
                            [&wrapper](const service::HttpRequest& request) { return wrapper.RoundTrip(request); });
  shell::HttpHandler handler = shell::makePageHandler(
      frontendFiles(), [&proxy](const shell::HttpRequest& request) { return proxy.ServeHTTP(request); }, nullptr);
  auto mainThread = std::make_shared<QueueThread>();
  int answered = 0;
  int failed = 0;
  auto start = Clock::now();
  for (int id = kFirstIcon; id < kFirstIcon + icons; ++id) {
    shell::HttpRequest request;
    request.path = "/_talvo/item-icons/" + std::to_string(id) + ".png";
    shell::answerOnWorker(handler, std::move(request), mainThread, [&](shell::HttpResponse response) {
      ++answered;
      if (response.status != 200) ++failed;
    });
  }
  mainThread->runUntil([&] { return answered == icons; });
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (failed > 0) return Error(std::to_string(failed) + " icons were not answered with 200");
  return ms;
}

// curl's run: the same files straight from the web origin, in one process.
Result<double> runCurl(const std::string& curl, int icons, int parallelMax) {
  std::vector<std::string> urls;
  for (int id = kFirstIcon; id < kFirstIcon + icons; ++id) {
    urls.push_back(std::string(build::kWebOrigin) + "/assets/icons/items-cache/" + std::to_string(id) + ".png");
  }
  auto start = Clock::now();
  Result<std::string> ran =
      bench::runCurlList(curl, urls,
                         {"--parallel", "--parallel-max", std::to_string(parallelMax), "--connect-to",
                          connectTo(hostOf(build::kWebOrigin)), "--cacert", build::kDevCaFile});
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!ran) return ran.error();
  return ms;
}

struct Figures {
  std::vector<double> ms;
  std::vector<double> connections;
};

}  // namespace

int main(int argc, char** argv) {
  int icons = 200;
  int rounds = 5;
  std::string curl = "curl";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--icons") {
      icons = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--rounds") {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--curl") {
      curl = argv[i + 1];
    } else {
      return fail("unknown option " + option);
    }
  }
  if (!build::kDevelopmentBuild) return fail("needs a development build (the emulator's routing)");
  bench::EmulatorControl control(controlBase());

  std::printf("asset proxy benchmark: %d rounds of %d item icons asked at once\n", rounds, icons);
  // Rounds alternate between the three, so a change in the machine's load
  // touches all alike.
  struct Contender {
    const char* name;
    int parallelMax;  // 0: ours
    Figures figures;
  };
  std::vector<Contender> contenders = {{"launcher asset proxy (page handler, workers)", 0, {}},
                                       {"curl --parallel --parallel-max 8 (reference)", 8, {}},
                                       {"curl --parallel (its default, at most 50)", 50, {}}};
  for (int round = 1; round <= rounds; ++round) {
    std::printf("  round %d:", round);
    for (Contender& contender : contenders) {
      if (Result<Json> reset = control.call("POST", "/reset"); !reset) return fail(reset.message());
      Result<double> ms = contender.parallelMax == 0 ? runOurs(icons) : runCurl(curl, icons, contender.parallelMax);
      if (!ms) return fail(std::string(contender.name) + ": " + ms.message());
      Result<Json> stats = control.call("GET", "/stats");
      if (!stats) return fail(stats.message());
      int connections = (*stats)["connections"].get<int>();
      contender.figures.ms.push_back(*ms);
      contender.figures.connections.push_back(connections);
      std::printf("  %.0f ms / %d conn", *ms, connections);
    }
    std::printf("\n");
  }

  std::printf("\n  %-48s %16s %12s %14s\n", "", "last image (ms)", "connections", "vs reference");
  double reference = median(contenders[1].figures.ms);
  for (const Contender& contender : contenders) {
    double ms = median(contender.figures.ms);
    std::printf("  %-48s %16.0f %12.0f %13.2fx\n", contender.name, ms, median(contender.figures.connections),
                ms / reference);
  }
  double ratio = median(contenders[0].figures.ms) / reference;
  double connections =
      *std::max_element(contenders[0].figures.connections.begin(), contenders[0].figures.connections.end());
  std::printf("\n  medians over %d rounds; reference: curl --parallel --parallel-max %ld (the same per-host budget)\n",
              rounds, kPerHostLimit);
  std::printf("  time goal at most %.1fx of the reference: %.2fx, %s\n", kGoal, ratio,
              ratio <= kGoal ? "met" : "missed");
  std::printf("  connection goal at most %ld (the transport's per-host limit): at most %.0f used, %s\n", kPerHostLimit,
              connections, connections <= kPerHostLimit ? "met" : "missed");
  return 0;
}
