// Studio decode benchmark, two replies decoded the way the studio decodes
// them, each against node's JSON.parse of the same bytes:
//   - a 16 MiB reference-object list, decoded into its record and written as
//     the text the page receives (shapeAnswerText with the reference list's
//     fields, the bytes moved in as the transport hands them over);
//   - a 72 MiB sprite-editor reply, the largest spriteEditorRequest reads,
//     checked and handed on as its own text (EncodedJson::check, the body
//     moved in as the transport hands it over).
// For each: the median decode time, and the median peak resident size the
// decode adds above the process's size before it, against the reply's size
// (goal: under 3x). Only the decode is measured, not the transfer: the reply
// is already in memory, as it is once the transport has read it.
//
//   bench_studio_decode [--rounds N]
//
// Figures are reported, never asserted: the exit status only says whether
// everything ran.
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/encoded_json.h"
#include "base/large_blocks.h"
#include "bench/bench_table.h"
#include "bench/resident_memory.h"
#include "studio/record_shape.h"
#include "studio/studio_records.h"

namespace {

using namespace talvo;
using Clock = std::chrono::steady_clock;

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kReferenceBytes = 16 * kMiB;
constexpr size_t kSpriteBytes = 72 * kMiB;
constexpr double kTimeGoal = 1.5;
constexpr double kMemoryGoal = 3.0;

int fail(const std::string& message) {
  std::fprintf(stderr, "bench_studio_decode: %s\n", message.c_str());
  return 1;
}

// A reference list of at least `size` bytes: ids with names, as the
// reference cache's object list carries them.
std::string referenceList(size_t size) {
  std::string text = R"({"total":0,"page":1,"per":0,"fetched_at":"2026-01-01T00:00:00Z","config_sha256":")" +
                     std::string(64, 'c') + R"(","items":[)";
  for (int64_t id = 0; text.size() < size; ++id) {
    if (id > 0) text += ',';
    text += R"({"id":)" + std::to_string(id) + R"(,"name":"Reference object number )" + std::to_string(id) + "\"}";
  }
  text += "]}";
  return text;
}

// A sprite-editor reply of at least `size` bytes: sprites with their
// palette and Base64 pixels.
std::string spriteReply(size_t size) {
  std::string pixels(4096, 'A');
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
  std::string text = R"({"group":"bench","sprites":[)";
  for (int64_t id = 0; text.size() < size; ++id) {
    if (id > 0) text += ',';
    text += R"({"id":)" + std::to_string(id) + R"(,"width":64,"height":48,"offsetX":-3,"offsetY":7,"palette":[)";
    for (int c = 0; c < 16; ++c) text += (c ? "," : "") + std::to_string(id * 31 + c * 4099);
    text += R"(],"pixels":")" + pixels + "\"}";
  }
  text += "]}";
  return text;
}

struct Figures {
  double ms = 0;
  double peakMiB = 0;
};

// Median time and median added peak of `decode` over `rounds` runs;
// `prepare` runs before each, outside the figures.
bool measure(int rounds, const std::function<void()>& prepare, const std::function<bool()>& decode, Figures& out) {
  std::vector<double> times;
  std::vector<double> peaks;
  for (int round = 0; round < rounds; ++round) {
    prepare();
    malloc_trim(0);
    long before = bench::statusKiB("VmRSS");
    if (before < 0 || !bench::resetPeak()) return false;
    auto start = Clock::now();
    if (!decode()) return false;
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    peaks.push_back(static_cast<double>(bench::statusKiB("VmHWM") - before) / 1024.0);
  }
  out = {bench::median(times), bench::median(peaks)};
  return true;
}

// node's JSON.parse of `file`: the median of `rounds` parses, in ms.
bool nodeParse(const std::string& file, int rounds, double& ms) {
  const std::string script =
      "const t=require('fs').readFileSync(process.argv[1],'utf8');const r=[];"
      "for(let i=0;i<Number(process.argv[2]);i++){const s=process.hrtime.bigint();JSON.parse(t);"
      "r.push(Number(process.hrtime.bigint()-s)/1e6);}r.sort((a,b)=>a-b);const n=r.length;"
      "console.log(n%2?r[(n-1)/2]:(r[n/2-1]+r[n/2])/2);";
  std::string command = "node -e \"" + script + "\" '" + file + "' " + std::to_string(rounds);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  char line[128] = {};
  bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  int status = ::pclose(pipe);
  if (!read || status != 0) return false;
  ms = std::atof(line);
  return ms > 0;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  mapLargeBlocksSeparately();  // as the launcher's main does
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  char dir[] = "/tmp/talvo-bench-studio-XXXXXX";
  if (!::mkdtemp(dir)) return fail("no temporary folder");
  const std::string referencePath = std::string(dir) + "/reference.json";
  const std::string spritePath = std::string(dir) + "/sprites.json";
  int status = 0;
  {
    std::vector<bench::TableRow> rows;
    const std::string reference = referenceList(kReferenceBytes);
    const std::string sprites = spriteReply(kSpriteBytes);
    const double referenceMiB = static_cast<double>(reference.size()) / kMiB;
    const double spriteMiB = static_cast<double>(sprites.size()) / kMiB;
    Figures list, sprite;
    std::string body;  // the reply as the transport hands it over
    double nodeList = 0, nodeSprite = 0;
    bool ran =
        writeFile(referencePath, reference) && writeFile(spritePath, sprites) &&
        measure(
            rounds, [&] { body = reference; },
            [&] { return studio::shapeAnswerText(std::move(body), studio::records::kReferenceList).ok(); }, list) &&
        measure(
            rounds, [&] { body = sprites; }, [&] { return EncodedJson::check(std::move(body)).ok(); }, sprite) &&
        nodeParse(referencePath, rounds, nodeList) && nodeParse(spritePath, rounds, nodeSprite);
    if (!ran) {
      status = fail("a decode or node's parse did not run");
    } else {
      rows.push_back({"reference list " + std::to_string(reference.size() / kMiB) + " MiB, decode time", list.ms,
                      "node JSON.parse", nodeList, "ms", kTimeGoal});
      rows.push_back(
          {"reference list, peak memory added", list.peakMiB, "reply size", referenceMiB, "MiB", kMemoryGoal});
      rows.push_back({"sprite-editor reply " + std::to_string(sprites.size() / kMiB) + " MiB, check time", sprite.ms,
                      "node JSON.parse", nodeSprite, "ms", kTimeGoal});
      rows.push_back(
          {"sprite-editor reply, peak memory added", sprite.peakMiB, "reply size", spriteMiB, "MiB", kMemoryGoal});
      bench::printTable("Studio decode (medians of " + std::to_string(rounds) + " rounds)", rows);
    }
  }
  std::remove(referencePath.c_str());
  std::remove(spritePath.c_str());
  ::rmdir(dir);
  return status;
}
