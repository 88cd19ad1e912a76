// Bridge throughput benchmark: the stand-in game client floods log records
// into the real bridge over loopback. Counts the records the bridge accepted
// (each one reaches the page as "ipc:log" and the services in an ingest
// body), checks that none was lost, and reports records per second against
// the 150,000/s goal and the process's peak memory.
//
//   bench_bridge_client --jar STAND_IN_JAR [--records N] [--rounds N] [--java PATH]
//
// The ingest request is replaced by its body's serialisation (what the
// request layer does before sending), so the figures are the bridge's own
// and not the network's. A round's time runs from the first record the bridge
// sees to the moment the last one has been sent in an ingest body. Figures
// are reported, never asserted: the exit status only says whether everything
// ran without loss.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/process.h"
#include "bench/bench_table.h"
#include "session/ipc_bridge.h"

namespace {

using talvo::bench::median;

using namespace talvo;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 150000;

// What the bridge delivered in the current round.
struct Counts {
  std::mutex mutex;
  std::condition_variable changed;
  size_t events = 0;
  size_t sent = 0;
  size_t bodies = 0;
  size_t bodyBytes = 0;
  std::optional<Clock::time_point> first;
  Clock::time_point lastSent;

  void reset() {
    std::lock_guard lock(mutex);
    events = sent = bodies = bodyBytes = 0;
    first.reset();
  }
};

long peakRssKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// User plus system CPU of this process, not of the client it starts: what
// the launcher side spends, which the machine's load changes far less than
// the wall-clock rate.
double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "bench_bridge: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string jar, java = "java";
  size_t records = 200000;
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--jar") {
      jar = argv[i + 1];
    } else if (option == "--java") {
      java = argv[i + 1];
    } else if (option == "--records") {
      records = std::max<size_t>(1, std::strtoull(argv[i + 1], nullptr, 10));
    } else if (option == "--rounds") {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else {
      return fail("unknown option " + option);
    }
  }
  if (jar.empty()) return fail("--jar STAND_IN_JAR is required");
  jar = std::filesystem::absolute(jar).string();  // the client runs in a directory of its own

  auto counts = std::make_shared<Counts>();
  auto bridge = std::make_shared<session::IpcBridge>(session::IpcBridge::Hooks{
      .bearerToken = [] { return std::string("bench-token"); },
      .signedInUserId = [] { return std::int64_t{1001}; },
      .sendIngest =
          [counts](const Json& body, const std::string&) {
            size_t bytes = body.dump(-1, ' ', false, Json::error_handler_t::replace).size();
            std::lock_guard lock(counts->mutex);
            counts->sent += body["entries"].size();
            ++counts->bodies;
            counts->bodyBytes += bytes;
            counts->lastSent = Clock::now();
            counts->changed.notify_all();
            return okStatus();
          },
      .emit =
          [counts](const std::string& event, const Json&) {
            if (event != "ipc:log") return;
            std::lock_guard lock(counts->mutex);
            if (!counts->first) counts->first = Clock::now();
            ++counts->events;
          },
  });
  if (Status started = bridge->startIPCBridge(); !started) return fail(started.message());

  std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("talvo-bench-bridge-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  std::ofstream(work / "talvo-standin.txt") << "mode=flood\nfloodRecords=" << records << "\nrunMillis=0\n";

  std::printf("bridge throughput benchmark: %d rounds of %zu records from the stand-in client\n", rounds, records);
  long rssBefore = peakRssKiB();
  std::vector<double> rates;
  std::vector<double> cpuPerRecord;
  bool lost = false;
  for (int round = 1; round <= rounds; ++round) {
    counts->reset();
    double cpuBefore = cpuSeconds();
    auto credentials = bridge->launchCredentials();
    if (!credentials) return fail("the bridge has no port");
    ProcessRequest run;
    run.argv = {java,
                "-Xmx512m",
                "-Dtalvo.ipcToken=" + credentials->token,
                "-Dtalvo.ipcPort=" + std::to_string(credentials->port),
                "-jar",
                jar};
    run.deadline = std::chrono::minutes(5);
    run.workingDirectory = work.string();
    Result<ProcessOutcome> outcome = runProcess(run);
    if (!outcome) return fail(outcome.message());
    if (outcome->exitStatus != 0) return fail("stand-in client failed: " + outcome->stderrBytes);

    std::unique_lock lock(counts->mutex);
    bool complete = counts->changed.wait_for(lock, std::chrono::minutes(2), [&] { return counts->sent >= records; });
    double seconds = counts->first ? std::chrono::duration<double>(counts->lastSent - *counts->first).count() : 0;
    double rate = seconds > 0 ? static_cast<double>(counts->sent) / seconds : 0;
    bool roundLost = !complete || counts->sent != records || counts->events != records;
    lost |= roundLost;
    std::printf(
        "  round %d: %zu of %zu records sent, %zu events, %.3f s, %.0f records/s, %zu ingest bodies (%.1f MB)%s\n",
        round, counts->sent, records, counts->events, seconds, rate, counts->bodies, counts->bodyBytes / 1e6,
        roundLost ? "  RECORDS LOST" : "");
    rates.push_back(rate);
    lock.unlock();
    cpuPerRecord.push_back((cpuSeconds() - cpuBefore) / static_cast<double>(records) * 1e6);
  }
  std::filesystem::remove_all(work);
  double rate = median(rates);
  talvo::bench::printTable(
      "Bridge, " + std::to_string(records) + " records a round (median of " + std::to_string(rounds) + " rounds)",
      {{"records accepted, none lost", rate, "the goal rate", kGoal, "records/s", 1.0, true}});
  std::printf("  launcher CPU per record %.2f µs (median; this process only, not the client)\n", median(cpuPerRecord));
  std::printf("  peak memory %.1f MB (%.1f MB before the first round)\n", peakRssKiB() / 1024.0, rssBefore / 1024.0);
  std::printf("  records lost: %s\n", lost ? "YES" : "none");
  return lost ? 1 : 0;
}
