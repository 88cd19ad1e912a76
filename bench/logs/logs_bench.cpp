// Log access benchmarks.
//
//   bench_logs_client [--rounds N] [--curl PATH] [--upload-mib N]
//
// 1. Uploading a 100 MiB client log in 2 MiB chunks to the services
//    emulator: uploadClientLogChunks against the curl tool posting the same
//    chunks as the same multipart forms over one connection, and the peak
//    memory growth of the upload.
// 2. GetClientLogFull on a 2 GiB client log (sparse but for its last 64 MiB,
//    which hold text): the time of one call against `tail -c 16777216`, and
//    how much the process's peak memory grew over all calls (the content is
//    16 MiB, so a read that stays flat grows by a small multiple of that).
// Needs the emulator on the development build's connect-to port for the
// upload (run.sh starts it). Figures are reported, never asserted.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/process.h"
#include "bench/bench_table.h"
#include "bench/emulator_control.h"
#include "build_settings.h"
#include "service/launcher_fetch.h"
#include "service/request_operations.h"
#include "session/log_area.h"
#include "session/log_upload.h"

namespace {

using namespace talvo;
using Clock = std::chrono::steady_clock;
using talvo::bench::median;

double peakRssMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// The connect-to entry of the development build for the API origin's host.
std::string apiConnectTo() {
  std::string host = std::string(build::kApiOrigin).substr(std::string("https://").size());
  std::string entries = build::kDevConnectTo;
  size_t start = 0;
  while (start <= entries.size()) {
    size_t end = entries.find(',', start);
    std::string entry = entries.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (entry.rfind(host + ":", 0) == 0) return entry;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A file of `size` bytes whose last `textBytes` hold log lines; the rest is a hole.
bool makeLog(const std::filesystem::path& path, int64_t size, int64_t textBytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, size - textBytes) == 0 && ::lseek(fd, 0, SEEK_END) >= 0;
  std::string block;
  for (int i = 0; block.size() < (1 << 20); ++i)
    block += "2026-12-16T10:00:00Z [render] INFO frame " + std::to_string(i) + "\n";
  block.resize(1 << 20);
  for (int64_t written = 0; ok && written < textBytes; written += static_cast<int64_t>(block.size())) {
    ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
  }
  return ::close(fd) == 0 && ok;
}

Result<double> timeProcess(const std::vector<std::string>& argv) {
  ProcessRequest run;
  run.argv = argv;
  run.deadline = std::chrono::seconds(300);
  auto start = Clock::now();
  auto outcome = runProcess(run);
  double ms = millisSince(start);
  if (!outcome) return outcome.error();
  if (outcome->timedOut || outcome->exitStatus != 0) return Error(argv[0] + " failed: " + outcome->stderrBytes);
  return ms;
}

std::string arg(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = std::stoi(arg(argc, argv, "--rounds", "5"));
  std::string curl = arg(argc, argv, "--curl", "curl");
  int64_t uploadMiB = std::stoll(arg(argc, argv, "--upload-mib", "100"));

  std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("talvo-bench-logs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(home / "Talvo" / "logs");
  ::setenv("HOME", home.c_str(), 1);
  std::filesystem::path log = home / "Talvo" / "logs" / "session-latest.txt";
  std::vector<bench::TableRow> rows;
  int status = 0;

  // 1. The upload of a large client log, when the emulator answers. It runs
  // first, so the peak memory it adds is not hidden by the read's.
  const char* control = ::getenv("TALVO_EMULATOR_CONTROL");
  if (control != nullptr) {
    bench::EmulatorControl emulator(control);
    Json login = {{"email", "player@talvo.test"}, {"password", "player-demo-pass"}};
    auto signedIn = service::postJSONWithLimit<Json>(service::launcherAPIBase() + "/login", login, "",
                                                     std::chrono::seconds(10), 1 << 20);
    if (!signedIn) {
      std::fprintf(stderr, "login: %s\n", signedIn.message().c_str());
      return 1;
    }
    std::string token = (*signedIn)["token"];
    int64_t size = uploadMiB << 20;
    if (!makeLog(log, size, size)) return 1;
    std::string url = service::launcherAPIBase() + "/log-upload/chunk";
    std::vector<double> uploads;
    std::vector<double> curls;
    double uploadRssBefore = peakRssMiB();
    int64_t total = (size - 1) / session::kLogChunkBytes + 1;
    std::filesystem::path chunkDir = home / "chunks";
    std::filesystem::create_directories(chunkDir);
    // curl's forms take each chunk from a file of its own.
    {
      std::ifstream in(log, std::ios::binary);
      std::vector<char> buffer(session::kLogChunkBytes);
      for (int64_t i = 0; i < total; ++i) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::ofstream(chunkDir / ("chunk_" + std::to_string(i)), std::ios::binary).write(buffer.data(), in.gcount());
      }
    }
    for (int round = 0; round < rounds; ++round) {
      emulator.call("DELETE", "/log-uploads");
      auto start = Clock::now();
      auto link = session::uploadClientLogChunks(url, log, "client-log-bench.txt", token);
      uploads.push_back(millisSince(start));
      if (!link) {
        std::fprintf(stderr, "upload: %s\n", link.message().c_str());
        status = 1;
        break;
      }
      // The same forms through curl, one process and one connection for all
      // chunks (--next between transfers), with the connect-to and CA of the
      // development build.
      char id[33];
      std::snprintf(id, sizeof id, "%016llx%016llx", 0x1234ULL, static_cast<unsigned long long>(round + 1));
      std::vector<std::string> command = {curl, "--silent", "--show-error", "--fail", "-o", "/dev/null"};
      for (int64_t i = 0; i < total; ++i) {
        if (i > 0) command.insert(command.end(), {"--next", "--silent", "--show-error", "--fail", "-o", "/dev/null"});
        command.insert(
            command.end(),
            {"--connect-to", apiConnectTo(), "--cacert", build::kDevCaFile, "-H", "Authorization: Bearer " + token,
             "-F", "chunk=@" + (chunkDir / ("chunk_" + std::to_string(i))).string() + ";type=application/octet-stream",
             "-F", "chunkIndex=" + std::to_string(i), "-F", "totalChunks=" + std::to_string(total), "-F",
             std::string("uploadId=") + id, "-F", "filename=client-log-bench.txt", "-F",
             "fileSize=" + std::to_string(size), url});
      }
      auto reference = timeProcess(command);
      if (!reference) {
        std::fprintf(stderr, "%s\n", reference.message().c_str());
        status = 1;
        break;
      }
      curls.push_back(*reference);
    }
    if (!uploads.empty() && !curls.empty()) {
      rows.push_back({"uploadClientLogChunks, " + std::to_string(uploadMiB) + " MiB", median(uploads),
                      "curl -F, same chunks", median(curls), "ms", 0, false});
      rows.push_back({"peak memory growth over the uploads", peakRssMiB() - uploadRssBefore, "one chunk",
                      static_cast<double>(session::kLogChunkBytes) / 1048576.0, "MiB", 0, false});
    }
  } else {
    std::fprintf(stderr, "TALVO_EMULATOR_CONTROL not set: the upload is left out\n");
  }
  // 2. The whole-file read of a 2 GiB log.
  if (!makeLog(log, int64_t{2} << 30, int64_t{64} << 20)) {
    std::fprintf(stderr, "could not write %s\n", log.c_str());
    return 1;
  }
  session::LogArea area{[] { return nullptr; }, [] { return std::string(); }, ""};
  std::vector<double> ours;
  std::vector<double> tails;
  double rssBefore = peakRssMiB();
  size_t contentBytes = 0;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    auto full = area.GetClientLogFull();
    ours.push_back(millisSince(start));
    if (!full) {
      std::fprintf(stderr, "GetClientLogFull: %s\n", full.message().c_str());
      return 1;
    }
    contentBytes = full->Content.size();
  }
  // Measured before the reference runs: its output is read into this
  // process too.
  double rssGrowth = peakRssMiB() - rssBefore;
  for (int round = 0; round < rounds; ++round) {
    auto tail = timeProcess({"tail", "-c", "16777216", log.string()});
    if (!tail) {
      std::fprintf(stderr, "%s\n", tail.message().c_str());
      return 1;
    }
    tails.push_back(*tail);
  }
  rows.push_back({"GetClientLogFull, 2 GiB log", median(ours), "tail -c 16777216", median(tails), "ms", 0, false});
  rows.push_back({"peak memory growth over " + std::to_string(rounds) + " reads", rssGrowth, "content returned",
                  static_cast<double>(contentBytes) / 1048576.0, "MiB", 0, false});
  std::filesystem::remove(log);

  std::filesystem::remove_all(home);
  bench::printTable("Log access", rows);
  return status;
}
