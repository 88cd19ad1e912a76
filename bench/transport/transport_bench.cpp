// Keep-alive benchmark of the shared transport: 100 sequential small GETs of
// the launcher document from the services emulator through the launcher's
// transport, against the curl tool fetching the same URLs in one process.
//
//   bench_transport_client [--requests N] [--rounds N] [--curl PATH]
//
// Needs the emulator on the development build's connect-to port (run.sh
// starts it). Runs a few rounds, alternating between the two; prints per
// round the emulator's connection count (1 when every request reused the
// first connection) and the median time per request of both, then the
// medians over all rounds and their ratio against the 1.2x goal. curl's time
// per transfer is its own time_total (-w), which leaves out its start-up.
// Figures are reported, never asserted: the exit status only says whether
// everything ran.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/process.h"
#include "bench/bench_table.h"
#include "bench/curl_list.h"
#include "bench/emulator_control.h"
#include "build_settings.h"
#include "service/dev_routing.h"
#include "service/launcher_fetch.h"
#include "service/talvo_transport.h"
#include "service/transport.h"

namespace {

using talvo::bench::median;

using namespace talvo;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.2;

// The connect-to entry for the API origin's host, e.g.
// "api.talvo.test:443:127.0.0.1:8443".
std::string apiConnectTo() {
  std::string host = std::string(build::kApiOrigin).substr(std::string("https://").size());
  std::stringstream entries(build::kDevConnectTo);
  std::string entry;
  while (std::getline(entries, entry, ',')) {
    if (entry.rfind(host + ":", 0) == 0) return entry;
  }
  return {};
}

std::string controlBase() {
  const char* given = std::getenv("TALVO_EMULATOR_CONTROL");
  if (given != nullptr) return given;
  std::string entry = apiConnectTo();
  size_t lastColon = entry.rfind(':');
  return "https://127.0.0.1:" + entry.substr(lastColon + 1) + "/__emulator";
}

int fail(const std::string& message) {
  std::fprintf(stderr, "bench_transport: %s\n", message.c_str());
  return 1;
}

// Our run: one request after another through the launcher's wrapper.
// Returns the time of each, in microseconds.
Result<std::vector<double>> runOurs(const std::string& url, int requests) {
  std::vector<double> times;
  for (int i = 0; i < requests; ++i) {
    service::HttpRequest request;
    request.url = url;
    request.headers.set("Accept", "application/json");
    request.timeout = std::chrono::seconds(10);
    request.bodyLimit = 1048576;
    auto start = Clock::now();
    Result<service::HttpResponse> response = service::talvoTransport().RoundTrip(request);
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!response) return response.error().wrap("request " + std::to_string(i + 1));
    if (response->status != 200 || response->readError) {
      return Error("request " + std::to_string(i + 1) + ": status " + std::to_string(response->status));
    }
  }
  return times;
}

// curl's run: the same URL list from a config file, one transfer at a time in
// one process, so it keeps its connection alive the same way. Returns each
// transfer's time_total, in microseconds.
Result<std::vector<double>> runCurl(const std::string& curl, const std::string& url, int requests) {
  Result<std::string> ran = bench::runCurlList(
      curl, std::vector<std::string>(static_cast<size_t>(requests), url),
      {"--parallel", "--parallel-max", "1", "--connect-to", apiConnectTo(), "--cacert", build::kDevCaFile, "--header",
       "Accept: application/json", "--write-out", "%{time_total}\\n"});
  if (!ran) return ran.error();
  std::vector<double> times;
  std::istringstream lines(*ran);
  for (double seconds; lines >> seconds;) times.push_back(seconds * 1e6);
  if (static_cast<int>(times.size()) != requests) {
    return Error("curl reported " + std::to_string(times.size()) + " transfers, expected " + std::to_string(requests));
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  int requests = 100;
  int rounds = 5;
  std::string curl = "curl";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--requests") {
      requests = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--rounds") {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--curl") {
      curl = argv[i + 1];
    } else {
      return fail("unknown option " + option);
    }
  }
  if (!build::kDevelopmentBuild) return fail("needs a development build (the emulator's routing)");
  const std::string url = service::launcherAPIBase();
  bench::EmulatorControl control(controlBase());

  std::printf("transport keep-alive benchmark: %d rounds of %d sequential GETs of %s\n", rounds, requests, url.c_str());
  // Rounds alternate between the two, so a change in the machine's load
  // touches both alike.
  std::vector<double> allOurs, allCurl;
  for (int round = 1; round <= rounds; ++round) {
    if (Result<Json> reset = control.call("POST", "/reset"); !reset) return fail(reset.message());
    Result<std::vector<double>> ours = runOurs(url, requests);
    if (!ours) return fail(ours.message());
    Result<Json> ourStats = control.call("GET", "/stats");
    if (!ourStats) return fail(ourStats.message());

    if (Result<Json> reset = control.call("POST", "/reset"); !reset) return fail(reset.message());
    Result<std::vector<double>> theirs = runCurl(curl, url, requests);
    if (!theirs) return fail(theirs.message());
    Result<Json> curlStats = control.call("GET", "/stats");
    if (!curlStats) return fail(curlStats.message());

    int connections = (*ourStats)["connections"].get<int>();
    std::printf("  round %d: ours median %4.0f us, %d connection%s%s | curl median %4.0f us, %d connection%s\n", round,
                median(*ours), connections, connections == 1 ? "" : "s", connections == 1 ? "" : " (expected 1)",
                median(*theirs), (*curlStats)["connections"].get<int>(),
                (*curlStats)["connections"].get<int>() == 1 ? "" : "s");
    allOurs.insert(allOurs.end(), ours->begin(), ours->end());
    allCurl.insert(allCurl.end(), theirs->begin(), theirs->end());
  }
  double ourMedian = median(allOurs);
  double curlMedian = median(allCurl);
  std::printf("  all rounds: ours median %.0f us (mean %.0f), curl median %.0f us (mean %.0f)\n", ourMedian,
              std::accumulate(allOurs.begin(), allOurs.end(), 0.0) / allOurs.size(), curlMedian,
              std::accumulate(allCurl.begin(), allCurl.end(), 0.0) / allCurl.size());
  bench::printTable("Transport, " + std::to_string(requests) + " keep-alive GETs a round (median per request over " +
                        std::to_string(rounds) + " rounds)",
                    {{"shared transport", ourMedian, "curl alone, one process, keep-alive", curlMedian, "us", kGoal}});
  return 0;
}
