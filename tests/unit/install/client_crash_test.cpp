// Crash safety of the client bundle swap: an install is run in a child
// process that dies (SIGKILL or _exit) right after one step that changes the
// install root, for every such step in turn; then recovery, itself killed at
// each of its own steps, and finally recovery to its end. Whatever point the
// crashes hit, the install root ends with a bundle that verifies: the old
// one, or the new one once it was wholly in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "install/client_bundle_swap.h"
#include "install/client_swap_probe.h"
#include "tests/unit/install/client_test_support.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;

// The child's probe state (a probe is a plain function).
int stepsToLive = 0;
int reportFd = -1;
bool bySigkill = false;

void dieAtStep(std::string_view step) {
  if (--stepsToLive > 0) return;
  (void)!::write(reportFd, step.data(), step.size());
  if (bySigkill) ::raise(SIGKILL);
  ::_exit(97);
}

struct ChildEnd {
  std::string step;  // where it was killed; empty when it ran to its end
  bool succeeded = false;
  std::string failure;
};

// Runs `work` in a child that dies right after its `killAt`-th step.
ChildEnd runUntilStep(int killAt, bool sigkill, const std::function<Status()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return {"", false, "pipe failed"};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    stepsToLive = killAt;
    reportFd = channel[1];
    bySigkill = sigkill;
    setClientSwapProbe(dieAtStep);
    Status done = work();
    if (!done) (void)!::write(channel[1], done.message().data(), done.message().size());
    ::_exit(done ? 0 : 1);
  }
  ::close(channel[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  bool killed =
      (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 97);
  if (killed) return {said, false, ""};
  bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return {"", succeeded, succeeded ? "" : "failed: " + said};
}

class ClientCrash : public testing::ClientInstallTest {
 protected:
  // Kills recovery right after each of its steps in turn, each time on a
  // copy of the state the install left, recovers to the end after every
  // kill, and checks the result with `expect`; the last round is recovery
  // without a crash.
  void expectRecovery(const fs::path& caseRoot, int seed, const std::function<void()>& expect) {
    fs::path snapshot = caseRoot.parent_path() / "snapshot";
    fs::copy(caseRoot, snapshot, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    for (int killAt = 1; killAt < 32; ++killAt) {
      fs::remove_all(caseRoot);
      fs::copy(snapshot, caseRoot, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      ChildEnd end = runUntilStep(killAt, (seed + killAt) % 2 == 0,
                                  [&] { return recoverInterruptedTrustedClientInstall(caseRoot, trust); });
      SCOPED_TRACE(end.step.empty() ? std::string("recovery uninterrupted")
                                    : "recovery killed after \"" + end.step + "\"");
      if (end.step.empty()) {
        EXPECT_TRUE(end.succeeded) << end.failure;
      } else {
        Status recovered = recoverInterruptedTrustedClientInstall(caseRoot, trust);
        EXPECT_TRUE(recovered.ok()) << recovered.message();
      }
      EXPECT_FALSE(fs::exists(caseRoot / ".client-release-rollback"));
      EXPECT_FALSE(fs::exists(caseRoot / ".client-release-interrupted"));
      expect();
      if (end.step.empty()) return;
    }
    ADD_FAILURE() << "recovery never ran to its end";
  }

  // The steps seen, in order, for every kill point of one install.
  std::vector<std::string> crashEveryStep(const std::function<void(const fs::path& caseRoot)>& before,
                                          const std::function<void(const std::string& step, const fs::path&)>& check) {
    std::vector<std::string> steps;
    for (int killAt = 1; killAt < 64; ++killAt) {
      fs::path caseDir = dir / ("case-" + std::to_string(killAt));
      fs::path caseRoot = caseDir / "Talvo";
      fs::create_directories(caseRoot);
      before(caseRoot);
      fs::path staged = bundle(caseDir / "staged", "1.0.0.2");
      ChildEnd end =
          runUntilStep(killAt, killAt % 2 == 0, [&] { return installTrustedClientBundle(staged, caseRoot, trust); });
      if (end.step.empty()) {
        EXPECT_TRUE(end.succeeded) << end.failure;
        EXPECT_EQ(verifiedVersion(caseRoot), "1.0.0.2") << "the install without a crash";
        return steps;
      }
      steps.push_back(end.step);
      SCOPED_TRACE("install killed after \"" + end.step + "\"");
      check(end.step, caseRoot);
      fs::remove_all(caseDir);
    }
    ADD_FAILURE() << "the install never ran to its end";
    return steps;
  }
};

bool newBundleWhollyPlaced(const std::string& step) {
  return step == "placed Talvo.jar" || step == "installed verified";
}

TEST_F(ClientCrash, EveryKillPointLeavesTheOldOrTheNewBundle) {
  std::vector<std::string> steps = crashEveryStep(
      [&](const fs::path& caseRoot) { bundle(caseRoot, "1.0.0.1"); },
      [&](const std::string& step, const fs::path& caseRoot) {
        std::string expected = newBundleWhollyPlaced(step) ? "1.0.0.2" : "1.0.0.1";
        expectRecovery(caseRoot, static_cast<int>(step.size()),
                       [&] { EXPECT_EQ(verifiedVersion(caseRoot), expected) << "never none, never unverified"; });
        // And the next install goes through.
        ASSERT_TRUE(
            installTrustedClientBundle(bundle(caseRoot.parent_path() / "again", "1.0.0.3"), caseRoot, trust).ok());
        EXPECT_EQ(verifiedVersion(caseRoot), "1.0.0.3");
      });
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "recovery preserved",  // the old bundle copied, nothing displaced yet
                       "rollback created",    // nothing displaced yet
                       "displaced Talvo.jar.ed25519", "displaced Talvo.jar.release.json",
                       "displaced Talvo.jar.release.json.ed25519", "displaced Talvo.jar", "placed Talvo.jar.ed25519",
                       "placed Talvo.jar.release.json", "placed Talvo.jar.release.json.ed25519",
                       "placed Talvo.jar",    // everything placed, not yet verified
                       "installed verified",  // verified, rollback not yet removed
                   }));
}

TEST_F(ClientCrash, InterruptedFirstInstallNeverBlocksTheNext) {
  std::vector<std::string> steps = crashEveryStep(
      [](const fs::path&) {},
      [&](const std::string& step, const fs::path& caseRoot) {
        expectRecovery(caseRoot, static_cast<int>(step.size()), [&] {
          if (newBundleWhollyPlaced(step)) {
            EXPECT_EQ(verifiedVersion(caseRoot), "1.0.0.2");
          } else {
            // There was no bundle to go back to; what was placed stays
            // unverified, and the client is never among it.
            EXPECT_FALSE(fs::exists(caseRoot / "Talvo.jar"));
          }
        });
        ASSERT_TRUE(
            installTrustedClientBundle(bundle(caseRoot.parent_path() / "again", "1.0.0.3"), caseRoot, trust).ok());
        EXPECT_EQ(verifiedVersion(caseRoot), "1.0.0.3");
      });
  EXPECT_EQ(steps, (std::vector<std::string>{"rollback created", "placed Talvo.jar.ed25519",
                                             "placed Talvo.jar.release.json", "placed Talvo.jar.release.json.ed25519",
                                             "placed Talvo.jar", "installed verified"}));
}

}  // namespace
}  // namespace talvo::install
