// Cache build benchmark, two figures side by side with curl:
//   - importing a raw sprite folder (default 512 MiB of PNG files): the time of
//     importRawSpriteFolder against one curl process posting the very same
//     batch bodies to the same route, and the import's peak memory above its
//     start against the 64 MiB one batch may take;
//   - saving a verified build (default 2 GiB): the time of downloadCacheBuild
//     (streamed to disk, hashed while written, flushed before it is renamed
//     into place) against curl writing the same stream to a file that is then
//     flushed the same way (fsync, as `sync FILE` does), and its peak memory
//     above its start. curl's time without the flush is reported beside it:
//     then the bytes have only reached the page cache, not the disk.
//
//   bench_repack_client --curl PATH --emulator CONTROL_URL [--rounds N]
//                       [--import-mib N] [--download-mib N]
//
// Needs the emulator on the development build's connect-to port (run.sh
// starts it). Figures are reported, never asserted: the exit status only says
// whether everything ran.
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/unique_fd.h"
#include "bench/bench_table.h"
#include "bench/emulator_control.h"
#include "bench/install/bench_support.h"
#include "bench/resident_memory.h"
#include "service/launcher_fetch.h"
#include "service/request_operations.h"
#include "studio/raw_sprite_import.h"
#include "studio/repack_action.h"
#include "studio/repack_download.h"

namespace {

using namespace talvo;
namespace fs = std::filesystem;
using bench::Clock;
using bench::millisecondsSince;

constexpr int64_t kMiBytes = 1024 * 1024;
// Sprite files of 1 MiB and a few small ones, as an artist's folder holds.
constexpr int64_t kSpriteBytes = kMiBytes;

int fail(const std::string& message) {
  std::fprintf(stderr, "bench_repack: %s\n", message.c_str());
  return 1;
}

// Peak resident size above the size at the call's start, in MiB.
struct PeakMeter {
  long before = 0;
  bool start() {
    malloc_trim(0);
    before = bench::statusKiB("VmRSS");
    return bench::resetPeak();
  }
  double mib() const { return static_cast<double>(bench::statusKiB("VmHWM") - before) / 1024.0; }
};

// Exactly `totalBytes` in all, group source included: the default size is the
// import's own limit, which a single byte more would exceed.
fs::path makeRawFolder(const fs::path& root, int64_t totalBytes) {
  fs::path folder = root / "raw";
  fs::create_directories(folder / "groups");
  const std::string group = "frames = 1\n";
  std::ofstream(folder / "groups" / "4_1_2.toml") << group;
  std::string bytes(static_cast<size_t>(kSpriteBytes), '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 17) & 0xff);
  int64_t left = totalBytes - static_cast<int64_t>(group.size());
  for (int64_t i = 0; left > 0; ++i) {
    bytes[0] = static_cast<char>(i);
    size_t size = static_cast<size_t>(std::min(left, kSpriteBytes));
    std::ofstream(folder / ("sprite_" + std::to_string(i) + ".png"), std::ios::binary) << bytes.substr(0, size);
    left -= static_cast<int64_t>(size);
  }
  return folder;
}

// Outside the timing: what one side left on its way to the disk (dirty
// pages, the discards of a removed file) is done before the other starts, so
// neither pays for the other's writes.
void settleDisk() { ::sync(); }

// The batch bodies the import sends, written to files, for curl to send again.
Result<std::vector<fs::path>> captureBatches(const fs::path& folder, const fs::path& into) {
  const std::string fakeId(32, '0');
  std::vector<fs::path> bodies;
  studio::RepackSend capture = [&](const std::string& operation, const std::string&,
                                   std::string body) -> Result<OrderedJson> {
    if (operation == "begin-import") return OrderedJson{{"id", fakeId}};
    if (operation == "import-files") {
      fs::path file = into / ("batch-" + std::to_string(bodies.size()) + ".json");
      std::ofstream(file, std::ios::binary) << body;
      bodies.push_back(file);
    }
    return OrderedJson::object();
  };
  Result<OrderedJson> done = studio::importRawSpriteFolder(folder, capture, [](int64_t, int64_t) {});
  if (!done) return done.error();
  return bodies;
}

// Puts `id` into a captured body: it starts {"id":"<32 characters>".
bool setSessionId(const fs::path& body, const std::string& id) {
  std::fstream file(body, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(7);
  file.write(id.data(), static_cast<std::streamsize>(id.size()));
  return static_cast<bool>(file.flush());
}

Result<std::string> beginSession(const std::string& token) {
  Result<OrderedJson> begun = studio::repackSender(token)("begin-import", "", "{}");
  if (!begun) return begun.error();
  return begun->value("id", "");
}

// One curl process for all batches. "next" resets curl's options, so every
// batch carries the routing and trust the command line gives a single URL.
Result<double> curlBatches(const std::string& curl, const std::vector<fs::path>& bodies, const std::string& token,
                           const fs::path& config) {
  std::vector<std::string> shared = bench::curlCommand(curl);
  {
    std::ofstream out(config);
    for (size_t i = 0; i < bodies.size(); ++i) {
      if (i > 0) out << "next\n";
      for (size_t a = 1; a + 1 < shared.size(); ++a) {
        if (shared[a] == "--cacert" || shared[a] == "--connect-to") {
          out << shared[a].substr(2) << " = \"" << shared[a + 1] << "\"\n";
          ++a;
        }
      }
      out << "fail\nurl = \"" << studio::repackBase() << "/import-files\"\n"
          << "data-binary = \"@" << bodies[i].string() << "\"\n"
          << "header = \"Content-Type: application/json\"\n"
          << "header = \"Authorization: Bearer " << token << "\"\n"
          << "output = \"/dev/null\"\n";
    }
  }
  auto start = Clock::now();
  Result<ProcessOutcome> ran = bench::runTool({curl, "-sS", "--config", config.string()});
  if (!ran) return ran.error();
  return millisecondsSince(start);
}

struct Options {
  std::string curl;
  std::string emulator;
  int rounds = 3;
  int64_t importMiB = 512;
  int64_t downloadMiB = 2048;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i];
    std::string value = argv[i + 1];
    if (key == "--curl")
      options.curl = value;
    else if (key == "--emulator")
      options.emulator = value;
    else if (key == "--rounds")
      options.rounds = std::max(1, std::atoi(value.c_str()));
    else if (key == "--import-mib")
      options.importMiB = std::max<int64_t>(1, std::atoll(value.c_str()));
    else if (key == "--download-mib")
      options.downloadMiB = std::max<int64_t>(1, std::atoll(value.c_str()));
    else
      return fail("unknown option " + key);
  }
  if (options.curl.empty() || options.emulator.empty()) return fail("--curl and --emulator are required");

  bench::EmulatorControl emulator(options.emulator);
  auto login = service::postJSONWithLimit<Json>(service::launcherAPIBase() + "/login",
                                                Json{{"email", "staff@talvo.test"}, {"password", "staff-demo-pass"}},
                                                "", std::chrono::seconds(15), service::kMiB);
  if (!login) return fail("sign-in: " + login.message());
  const std::string token = login->value("token", "");

  fs::path root = bench::freshRoot("repack").parent_path();
  fs::path folder = makeRawFolder(root, options.importMiB * kMiBytes);
  fs::create_directories(root / "batches");
  Result<std::vector<fs::path>> bodies = captureBatches(folder, root / "batches");
  if (!bodies) return fail("capture: " + bodies.message());
  std::printf("raw folder: %lld MiB in %zu batches\n", static_cast<long long>(options.importMiB), bodies->size());

  std::vector<double> importMs, curlImportMs, importPeaks;
  for (int round = 1; round <= options.rounds; ++round) {
    // Recorded requests hold every body: start each side from an empty emulator.
    if (auto reset = emulator.call("POST", "/reset"); !reset) return fail(reset.message());
    auto relogin = service::postJSONWithLimit<Json>(
        service::launcherAPIBase() + "/login", Json{{"email", "staff@talvo.test"}, {"password", "staff-demo-pass"}}, "",
        std::chrono::seconds(15), service::kMiB);
    if (!relogin) return fail("sign-in: " + relogin.message());
    std::string fresh = relogin->value("token", "");
    PeakMeter meter;
    if (!meter.start()) return fail("cannot reset the peak resident size");
    auto start = Clock::now();
    Result<OrderedJson> imported =
        studio::importRawSpriteFolder(folder, studio::repackSender(fresh), [](int64_t, int64_t) {});
    double ms = millisecondsSince(start);
    double peak = meter.mib();
    if (!imported) return fail("import: " + imported.message());

    if (auto reset = emulator.call("POST", "/reset"); !reset) return fail(reset.message());
    relogin = service::postJSONWithLimit<Json>(service::launcherAPIBase() + "/login",
                                               Json{{"email", "staff@talvo.test"}, {"password", "staff-demo-pass"}}, "",
                                               std::chrono::seconds(15), service::kMiB);
    if (!relogin) return fail("sign-in: " + relogin.message());
    fresh = relogin->value("token", "");
    Result<std::string> session = beginSession(fresh);
    if (!session) return fail("begin: " + session.message());
    for (const fs::path& body : *bodies) {
      if (!setSessionId(body, *session)) return fail("cannot rewrite " + body.string());
    }
    Result<double> reference = curlBatches(options.curl, *bodies, fresh, root / "batches.curlrc");
    if (!reference) return fail("curl: " + reference.message());
    importMs.push_back(ms);
    curlImportMs.push_back(*reference);
    importPeaks.push_back(peak);
    std::printf("round %d: import %.0f ms (peak %.1f MiB above start), curl posting the batches %.0f ms\n", round, ms,
                peak, *reference);
  }
  fs::remove_all(folder);
  fs::remove_all(root / "batches");
  settleDisk();

  // The download: one build of the chosen size, saved by both sides each round.
  if (auto reset = emulator.call("POST", "/reset"); !reset) return fail(reset.message());
  login = service::postJSONWithLimit<Json>(service::launcherAPIBase() + "/login",
                                           Json{{"email", "staff@talvo.test"}, {"password", "staff-demo-pass"}}, "",
                                           std::chrono::seconds(15), service::kMiB);
  if (!login) return fail("sign-in: " + login.message());
  const std::string staff = login->value("token", "");
  studio::RepackSend send = studio::repackSender(staff);
  std::string settings = Json{{"stepMs", 0}, {"cacheBytes", options.downloadMiB * kMiBytes}}.dump();
  {
    service::HttpRequest configure;
    configure.method = "POST";
    configure.url = options.emulator + "/repack";
    configure.body = settings;
    configure.headers.set("Content-Type", "application/json");
    configure.timeout = std::chrono::seconds(10);
    service::Transport control(service::TransportLimits{},
                               std::make_unique<service::DevelopmentRouting>("", build::kDevCaFile));
    Result<service::HttpResponse> configured = control.send(configure);
    if (!configured || configured->status != 200) return fail("cannot configure the emulated builds");
  }
  Result<OrderedJson> job = send("start", "", "{}");
  if (!job) return fail("start: " + job.message());
  std::string id = job->value("id", "");
  Result<OrderedJson> status = send("status", id, "{}");
  if (!status) return fail("status: " + status.message());
  Result<studio::VerifiedBuild> build = studio::verifiedBuild(*status);
  if (!build) return fail("build: " + build.message());

  std::vector<double> downloadMs, curlDownloadMs, flushedCurlMs, downloadPeaks;
  fs::path ours = root / "ours.zip";
  fs::path theirs = root / "theirs.zip";
  for (int round = 1; round <= options.rounds; ++round) {
    auto launcher = [&]() -> Status {
      PeakMeter meter;
      if (!meter.start()) return Error("cannot reset the peak resident size");
      auto start = Clock::now();
      Status saved = studio::downloadCacheBuild(staff, id, ours, *build);
      downloadMs.push_back(millisecondsSince(start));
      downloadPeaks.push_back(meter.mib());
      if (!saved) return saved.error().wrap("download");
      fs::remove(ours);
      settleDisk();
      return okStatus();
    };
    auto reference = [&]() -> Status {
      std::vector<std::string> command = bench::curlCommand(options.curl);
      command.insert(command.end(), {"-H", "Authorization: Bearer " + staff, "-o", theirs.string(),
                                     studio::repackBase() + "/" + id + "/download"});
      auto start = Clock::now();
      Result<ProcessOutcome> ran = bench::runTool(command);
      curlDownloadMs.push_back(millisecondsSince(start));
      if (!ran) return ran.error().wrap("curl");
      UniqueFd written(::open(theirs.c_str(), O_RDONLY | O_CLOEXEC));
      if (!written.valid() || ::fsync(written.get()) != 0)
        return Error("fsync " + theirs.string() + ": " + errnoText());
      flushedCurlMs.push_back(millisecondsSince(start));
      fs::remove(theirs);
      settleDisk();
      return okStatus();
    };
    // Each side goes first every other round: a side that follows the other
    // meets the disk and page cache the other left behind.
    Status first = round % 2 == 1 ? launcher() : reference();
    if (!first) return fail(first.message());
    Status second = round % 2 == 1 ? reference() : launcher();
    if (!second) return fail(second.message());
    std::printf("round %d: download %.0f ms (peak %.1f MiB above start), curl -o %.0f ms, then flushed %.0f ms\n",
                round, downloadMs.back(), downloadPeaks.back(), curlDownloadMs.back(), flushedCurlMs.back());
  }
  fs::remove_all(root);

  std::string importSize = std::to_string(options.importMiB) + " MiB";
  std::string downloadSize = std::to_string(options.downloadMiB) + " MiB";
  bench::printTable(
      "Cache build (medians of " + std::to_string(options.rounds) + " rounds)",
      {
          {"importRawSpriteFolder, " + importSize, bench::median(importMs), "curl posting the same batches",
           bench::median(curlImportMs), "ms", 1.3},
          {"the import's peak memory above its start", bench::median(importPeaks), "one batch's budget (64 MiB)", 64.0,
           "MiB", 1.0},
          {"downloadCacheBuild, " + downloadSize + " (hashed while written, flushed)", bench::median(downloadMs),
           "curl -o, the same stream, then the file flushed", bench::median(flushedCurlMs), "ms", 1.1},
          {"downloadCacheBuild, " + downloadSize, bench::median(downloadMs),
           "curl -o alone (the bytes left in the page cache)", bench::median(curlDownloadMs), "ms", 0},
          {"the download's peak memory above its start", bench::median(downloadPeaks), "1% of the build",
           static_cast<double>(options.downloadMiB) / 100.0, "MiB", 1.0},
      });
  return 0;
}
