// Verifying an installed client bundle against the plain digest of its
// client: readTrustedClientBundle on a bundle with a 100 MB client, and the
// sha256sum tool on the same file. The verification hashes the client once,
// reads its ZIP directory once and checks two signatures, so it should cost
// little more than the digest alone: the goal is at most 1.15 times.
//
// Both run warm (the file in the page cache), five times each; the medians are
// compared. Figures are reported, never asserted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/process.h"
#include "install/client_bundle.h"
#include "tests/support/release_signing.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kClientBytes = 100 * 1000 * 1000;
constexpr int kRuns = 5;
constexpr double kGoal = 1.15;

template <class Work>
double medianMs(Work work) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[kRuns / 2];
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
    talvo::Result<talvo::install::TrustedClientBundle> bundle = talvo::install::readTrustedClientBundle(dir, trust);
    if (!bundle) {
      std::fprintf(stderr, "verification failed: %s\n", bundle.message().c_str());
      failed = true;
    }
  };
  auto digest = [&] {
    talvo::Result<talvo::ProcessOutcome> run =
        talvo::runProcess({{"sha256sum", client.string()}, std::nullopt, std::chrono::seconds(60)});
    if (!run || run->exitStatus != 0) {
      std::fprintf(stderr, "sha256sum failed\n");
      failed = true;
    }
  };
  verify();  // warm: the file in the page cache, both programs loaded
  digest();
  double verifyMs = medianMs(verify);
  double digestMs = medianMs(digest);
  fs::remove_all(dir);
  if (failed) return 1;

  double ratio = verifyMs / digestMs;
  std::printf("readTrustedClientBundle  %8.1f ms  (median of %d)\n", verifyMs, kRuns);
  std::printf("sha256sum                %8.1f ms  (median of %d)\n", digestMs, kRuns);
  std::printf("ratio                    %8.2fx  (goal: at most %.2fx) %s\n", ratio, kGoal,
              ratio <= kGoal ? "met" : "NOT met");
  return 0;
}
