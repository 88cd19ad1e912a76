// Verifying an installed client bundle against the plain digest of its
// client: readTrustedClientBundle on a bundle with a 100 MB client, and the
// digest tools on the same file: `openssl dgst -sha256` (the fastest SHA-256
// a user has, the goal's reference) and `sha256sum` beside it. The
// verification hashes the client once (large reads, one pass), reads its ZIP
// directory once and checks two signatures, so it should cost little more
// than the digest alone: the goal is at most 1.1 times openssl.
//
// All run warm (the file in the page cache), alternating, five times each;
// every verification starts with the digest memo emptied, so each one reads
// the whole client as a launch does. The medians are compared. Figures are
// reported, never asserted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/process.h"
#include "bench/bench_table.h"
#include "install/client_bundle.h"
#include "install/file_digest_memo.h"
#include "tests/support/release_signing.h"

namespace {

using talvo::bench::median;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kClientBytes = 100 * 1000 * 1000;
constexpr int kRuns = 5;
constexpr double kGoal = 1.1;

double timeMs(const std::function<void()>& work) {
  auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  std::string scratch = (fs::temp_directory_path() / "talvo-bench-verify-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr) return 1;
  fs::path dir = scratch;

  std::printf("making a signed bundle with a %zu MB client...\n", kClientBytes / 1000000);
  talvo::testing::TestReleaseKey key;
  talvo::testing::ReleaseFiles files =
      talvo::testing::signRelease(talvo::testing::makeClientArchive("1.0.0.1", kClientBytes), "1.0.0.1", key);
  talvo::testing::writeBundle(dir, files);
  files = {};
  talvo::install::ReleaseTrust trust = key.trust();
  fs::path client = dir / "Talvo.jar";

  bool failed = false;
  auto verify = [&] {
    talvo::install::clientDigestMemo().forget();
    talvo::Result<talvo::install::TrustedClientBundle> bundle = talvo::install::readTrustedClientBundle(dir, trust);
    if (!bundle) {
      std::fprintf(stderr, "verification failed: %s\n", bundle.message().c_str());
      failed = true;
    }
  };
  auto tool = [&](std::vector<std::string> argv) {
    return [&failed, &client, argv]() mutable {
      argv.push_back(client.string());
      talvo::Result<talvo::ProcessOutcome> run = talvo::runProcess({argv, std::nullopt, std::chrono::seconds(60)});
      if (!run || run->exitStatus != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        failed = true;
      }
    };
  };
  std::function<void()> openssl = tool({"openssl", "dgst", "-sha256"});
  std::function<void()> sha256sum = tool({"sha256sum"});

  // Warm: the file in the page cache, every program loaded once.
  verify();
  openssl();
  sha256sum();
  std::vector<double> ours, viaOpenssl, viaSha256sum;
  for (int run = 0; run < kRuns; ++run) {
    ours.push_back(timeMs(verify));
    viaOpenssl.push_back(timeMs(openssl));
    viaSha256sum.push_back(timeMs(sha256sum));
    std::printf("  run %d: readTrustedClientBundle %.1f ms | openssl dgst -sha256 %.1f ms | sha256sum %.1f ms\n",
                run + 1, ours.back(), viaOpenssl.back(), viaSha256sum.back());
  }
  fs::remove_all(dir);
  if (failed) return 1;

  const std::string what = "readTrustedClientBundle, 100 MB client";
  talvo::bench::printTable("Verification (medians of " + std::to_string(kRuns) + ")",
                           {{what, median(ours), "openssl dgst -sha256", median(viaOpenssl), "ms", kGoal},
                            {what, median(ours), "sha256sum", median(viaSha256sum), "ms", 0}});
  return 0;
}
