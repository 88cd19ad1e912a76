// Support benchmark, two figures:
//   - the report preview's collection with every reachability probe
//     unreachable (each probe sent to a loopback port whose accept queue is
//     full, so it waits out its whole 2-second time-out), against the three
//     time-outs alone (6 s): the preview may cost those and nothing more;
//   - the memory a 10 MiB screenshot upload needs: the peak resident size
//     above the process's size before the call (decoded, sent as a multipart
//     form to the emulator), against the screenshot's own size; and the same
//     from the page's whole message, read the way the window's bridge reads
//     it before the call.
//
//   bench_support_client [--rounds N]
//
// Needs the emulator on the development build's connect-to port (run.sh
// starts it). Figures are reported, never asserted: the exit status only says
// whether everything ran.
#include <malloc.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/config/uuid.h"
#include "base/json.h"
#include "base/large_blocks.h"
#include "base/random.h"
#include "base/unique_fd.h"
#include "bench/bench_table.h"
#include "bench/resident_memory.h"
#include "service/launcher_fetch.h"
#include "service/request_operations.h"
#include "shell/binding.h"
#include "shell/page_message.h"
#include "support/support_area.h"
#include "support/support_report.h"
#include "support/support_tickets.h"

namespace {

using namespace talvo;
using Clock = std::chrono::steady_clock;

constexpr size_t kScreenshotBytes = 10485760;
// The time-outs and nothing more: 1% (60 ms) covers the scheduler's wake-ups
// after each time-out, the three connection attempts and the redaction.
constexpr double kPreviewGoal = 1.01;

int fail(const std::string& message) {
  std::fprintf(stderr, "bench_support: %s\n", message.c_str());
  return 1;
}

// A loopback port that takes no more connections: listening with a backlog
// of 0 and one connection left waiting, the kernel drops further handshakes,
// as a filtered port does.
struct Blackhole {
  UniqueFd listener{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  UniqueFd waiting{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  uint16_t port = 0;

  bool open() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) return false;
    if (::listen(listener.get(), 0) != 0) return false;
    if (::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    port = ntohs(address.sin_port);
    return ::connect(waiting.get(), reinterpret_cast<sockaddr*>(&address), length) == 0;
  }
};

std::string base64(const std::string& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()));
  return text;
}

// The bound method as the page reaches it, for a token of the benchmark's own.
struct Uploader {
  std::string token;
  Status UploadSupportScreenshot(std::string reference, support::ArgumentText image, std::string requestId) {
    return support::uploadSupportScreenshot(reference, image.text, requestId, token);
  }
};

// The call's arguments out of the page's message text, as the window's
// bridge takes them: read, then moved out of the message.
Json messageArgs(const std::string& text) {
  Json message = shell::parsePageMessage(text);
  return std::move(message["args"]);
}

}  // namespace

int main(int argc, char** argv) {
  mapLargeBlocksSeparately();  // as the launcher's main does
  int rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--rounds") rounds = std::atoi(argv[i + 1]);
  }
  if (rounds < 1) return fail("--rounds must be at least 1");

  // The preview's collection with all three probes unreachable.
  Blackhole hole;
  if (!hole.open()) return fail("cannot make the unreachable port");
  std::string port = std::to_string(hole.port);
  std::string routes = "api.talvo.test:43500:127.0.0.1:" + port + ",api.talvo.test:443:127.0.0.1:" + port +
                       ",talvo.test:443:127.0.0.1:" + port;
  ::setenv("TALVO_DEV_PROBE_TO", routes.c_str(), 1);
  std::string tail(4096, 'x');
  support::ReportSources sources{"/nonexistent/java", "api.talvo.test", "talvo.test", [&] { return tail; },
                                 [&] { return tail + tail + tail + tail; }};
  std::vector<double> collects;
  for (int round = 1; round <= rounds; ++round) {
    auto start = Clock::now();
    support::DiagnosticPayload payload = support::collectSupportBundle("", newUUID(), sources, "tlv_benchmark_token");
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (payload.PingWeb.rfind("unreachable: ", 0) != 0) return fail("a probe was reachable: " + payload.PingWeb);
    collects.push_back(ms);
    std::printf("round %d: preview collection %.1f ms (%s)\n", round, ms, payload.PingGame.c_str());
  }
  ::unsetenv("TALVO_DEV_PROBE_TO");

  // A signed-in player with a ticket to attach to.
  auto login = service::postJSONWithLimit<Json>(service::launcherAPIBase() + "/login",
                                                Json{{"email", "player@talvo.test"}, {"password", "player-demo-pass"}},
                                                "", std::chrono::seconds(15), service::kMiB);
  if (!login) return fail("sign-in: " + login.message());
  Uploader uploader{login->value("token", "")};
  support::DiagnosticPayload report;
  report.RequestID = newUUID();
  report.Subject = "benchmark";
  auto reference = support::submitSupportBundle(report, uploader.token);
  if (!reference) return fail("ticket: " + reference.message());
  shell::MethodBinder<Uploader> bind(uploader);
  shell::BoundMethod upload = bind("UploadSupportScreenshot", &Uploader::UploadSupportScreenshot);

  // Two figures per round: the call on arguments already parsed (what the
  // upload itself needs), and the same from the page's message text, read
  // and taken apart as the window's bridge does before the call.
  std::vector<double> callPeaks;
  std::vector<double> parsedPeaks;
  for (int round = 1; round <= rounds; ++round) {
    for (bool parseToo : {false, true}) {
      std::string text;
      {
        std::optional<std::string> image = randomBytes(kScreenshotBytes);
        if (!image) return fail("no random bytes");
        Json args = Json::array({*reference, base64(*image), newUUID()});
        text = Json{{"kind", "call"},
                    {"method", "UploadSupportScreenshot"},
                    {"proof", std::string(64, 'f')},
                    {"args", std::move(args)}}
                   .dump();
      }
      std::optional<Json> parsed;
      if (!parseToo) parsed = std::move(Json::parse(text)["args"]);
      // Freed memory of the last run goes back to the system first, so each
      // peak is measured from the same footing as a fresh process.
      malloc_trim(0);
      long before = bench::statusKiB("VmRSS");
      if (!bench::resetPeak()) return fail("cannot reset the peak resident size");
      Result<shell::PageAnswer> answer = parseToo ? upload.invoke(messageArgs(text)) : upload.invoke(*parsed);
      long peak = bench::statusKiB("VmHWM");
      if (!answer) return fail("upload: " + answer.message());
      double mib = static_cast<double>(peak - before) / 1024.0;
      (parseToo ? parsedPeaks : callPeaks).push_back(mib);
      std::printf("round %d: upload peak %.1f MiB above %.1f MiB%s\n", round, mib, static_cast<double>(before) / 1024.0,
                  parseToo ? ", the page's message read included" : "");
    }
  }

  bench::printTable("Support (medians of " + std::to_string(rounds) + " rounds)",
                    {
                        {"PreviewSupportReport's collection, every probe unreachable", bench::median(collects),
                         "three 2 s probe time-outs", 6000.0, "ms", kPreviewGoal},
                        {"UploadSupportScreenshot, 10 MiB image: peak memory above the start", bench::median(callPeaks),
                         "the image's size", 10.0, "MiB", 3.0},
                        {"the same from the page's message (14 MB of base64 text)", bench::median(parsedPeaks),
                         "the image's size", 10.0, "MiB", 3.0},
                    });
  return 0;
}
