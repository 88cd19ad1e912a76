// Repairs from what is on the machine: the recovery copy, the package
// payload, and launch's mandatory verification that uses both.
#include "install/client_repair.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "base/unique_fd.h"
#include "install/client_install.h"
#include "install/client_lock.h"
#include "install/client_swap_probe.h"
#include "install/file_digest_memo.h"
#include "tests/unit/install/client_test_support.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// Whether the client lock was held whenever the bundle changed.
bool lockedAtEveryStep = true;
int stepsSeen = 0;
// Installed as the swap probe. It counts every step, and a successful try_lock means the lock was
// free at that step, so the flag drops to false for the rest of the run.
void checkLockHeld(std::string_view) {
  ++stepsSeen;
  if (clientLock().try_lock()) {
    clientLock().unlock();
    lockedAtEveryStep = false;
  }
}

class ClientRepair : public testing::ClientInstallTest {
 protected:
  // Flips the low bit of the middle byte, e.g. byte 500 of a 1000-byte client. The size stays as
  // signed, so verification fails on the SHA-256 check.
  void breakBundle(const fs::path& directory) {
    std::string client = testing::readFile(directory / "Talvo.jar");
    client[client.size() / 2] ^= 0x01;
    writeFile(directory / "Talvo.jar", client);
  }
  // Folds a Result<bool> into one comparable string: the error message on failure, else "done" for
  // true and "not done" for false.
  std::string outcome(const Result<bool>& done) { return !done ? done.message() : (*done ? "done" : "not done"); }
  fs::path payload = dir / "payload";
};

TEST_F(ClientRepair, RecoveryCopyIsRestoredOnlyWhenItIsThere) {
  bundle(root, "1.0.0.2");
  breakBundle(root);
  // A missing recovery copy is "not done", not an error, so callers can go on to other repairs.
  EXPECT_EQ(outcome(restoreRecoveryClientWith(root, trust)), "not done") << "no recovery copy";
  bundle(root / "client-recovery", "1.0.0.1");
  fs::remove(root / "client-recovery/Talvo.jar.ed25519");
  // An incomplete copy, here one missing its signature file, also counts as absent rather than as
  // a failure.
  EXPECT_EQ(outcome(restoreRecoveryClientWith(root, trust)), "not done") << "a file of it missing";

  bundle(root / "client-recovery", "1.0.0.1");
  breakBundle(root / "client-recovery");
  // A complete copy that fails verification is an error.
  EXPECT_EQ(outcome(restoreRecoveryClientWith(root, trust)), "protected client SHA-256 differs from signed metadata");
  // The root's own broken bundle is left untouched by that failed restore.
  EXPECT_EQ(verifiedVersion(root), "(protected client SHA-256 differs from signed metadata)") << "left as it was";

  bundle(root / "client-recovery", "1.0.0.1");
  EXPECT_EQ(outcome(restoreRecoveryClientWith(root, trust)), "done");
  EXPECT_EQ(verifiedVersion(root), "1.0.0.1") << "even when older than the bundle it replaces";
  EXPECT_EQ(verifiedVersion(root / "client-recovery"), "1.0.0.1") << "the broken bundle never becomes the copy";
  EXPECT_FALSE(fs::exists(root / ".client-recovery-staged"));
}

TEST_F(ClientRepair, PayloadSeedsOnlyAVerifiedBundle) {
  fs::path clientPath = root / "Talvo.jar";
  EXPECT_EQ(outcome(seedBundledClientFrom("", clientPath, trust)), "not done");
  EXPECT_FALSE(fs::exists(root)) << "no payload: nothing is made";

  // A payload with no client fails while opening its manifest; the message continues with the path
  // and the OS error, so rfind at position 0 checks only the prefix.
  EXPECT_EQ(outcome(seedBundledClientFrom(payload, clientPath, trust))
                .rfind("verify bundled protected client: read installed desktop manifest: open ", 0),
            0u)
      << "a payload without a client";
  bundle(payload / "client", "1.0.0.3");
  breakBundle(payload / "client");
  EXPECT_EQ(outcome(seedBundledClientFrom(payload, clientPath, trust)),
            "verify bundled protected client: protected client SHA-256 differs from signed metadata");
  // A rejected payload leaves no install root behind.
  EXPECT_FALSE(fs::exists(root));

  bundle(payload / "client", "1.0.0.3");
  EXPECT_EQ(outcome(seedBundledClientFrom(payload, clientPath, trust)), "done");
  EXPECT_EQ(verifiedVersion(root), "1.0.0.3");
  EXPECT_EQ(verifiedVersion(payload / "client"), "1.0.0.3") << "the payload is copied, never moved";
  EXPECT_EQ(testing::modeOf(root), 0700u) << "the install root is the user's alone";
  EXPECT_FALSE(fs::exists(root / ".client-bundle-staged"));
  EXPECT_FALSE(fs::exists(root / "version.txt")) << "only a download writes the version file";
  EXPECT_TRUE(logHas("seeded signed-package Talvo.jar"));

  // Breaks the installed client and plants a leftover rollback holding junk, the state an
  // interrupted swap could leave.
  writeFile(root / "Talvo.jar", "blocked");
  fs::create_directories(root / ".client-release-rollback");
  writeFile(root / ".client-release-rollback/Talvo.jar", "not a client");
  EXPECT_EQ(outcome(seedBundledClientFrom(payload, clientPath, trust)), "done")
      << "a leftover rollback of an unverifiable bundle does not block the seed";
  EXPECT_EQ(verifiedVersion(root), "1.0.0.3");
}

TEST_F(ClientRepair, LaunchVerificationRepairsOrRefuses) {
  const std::string broken = "protected client SHA-256 differs from signed metadata";
  struct Case {
    const char* name;
    bool recovery;        // a verified recovery copy of 1.0.0.1
    bool brokenRecovery;  // a recovery copy that fails verification
    bool payloadBundle;   // a payload with 1.0.0.3
    std::string outcome;  // the installed version afterwards, or the error
    std::string logged;
  };
  for (const Case& c : std::vector<Case>{
           {"recovery copy", true, false, true, "1.0.0.1", ""},
           {"payload", false, false, true, "1.0.0.3", ""},
           {"broken recovery, then payload", false, true, true, "1.0.0.3", "trusted client recovery failed: " + broken},
           {"nothing to repair with", false, false, false, "Talvo.jar failed mandatory release verification: " + broken,
            ""},
           {"broken recovery only", false, true, false, "Talvo.jar failed mandatory release verification: " + broken,
            "trusted client recovery failed: " + broken},
       }) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::remove_all(payload);
    bundle(root, "1.0.0.2");
    breakBundle(root);
    if (c.recovery) bundle(root / "client-recovery", "1.0.0.1");
    // bundle returns its directory, so breakBundle corrupts the recovery copy just written.
    if (c.brokenRecovery) breakBundle(bundle(root / "client-recovery", "1.0.0.1"));
    if (c.payloadBundle) bundle(payload / "client", "1.0.0.3");

    // Reset for each case, before the probe is set, so results don't carry over between cases.
    lockedAtEveryStep = true;
    stepsSeen = 0;
    setClientSwapProbe(checkLockHeld);
    Status verified =
        verifyClientForLaunchFrom({c.payloadBundle ? payload : fs::path(), trust}, root, root / "Talvo.jar");
    // Cleared right after, so only this verification's swap steps are checked.
    setClientSwapProbe(nullptr);
    // One comparison covers both outcomes: the installed version after a repair, or the refusal
    // text.
    EXPECT_EQ(verified ? verifiedVersion(root) : verified.message(), c.outcome);
    if (!c.logged.empty()) {
      EXPECT_TRUE(logHas(c.logged)) << log();
    }
    EXPECT_TRUE(lockedAtEveryStep) << "the repair ran under the client lock";
    // Steps are checked only on success, since a failed case may never reach a swap. More than
    // zero shows the repair went through the probed install path, not a side copy.
    if (verified) {
      EXPECT_GT(stepsSeen, 0) << "repaired through an install";
    }
  }
}

// The last look before the start reads nothing while the client is the
// file the launch verification read, and catches any change since: a
// flipped byte with its mtime put back, or another file put in its place.
TEST_F(ClientRepair, ReconfirmationBeforeTheStartCatchesAnyChangeSinceTheVerification) {
  // The same refusal text launch verification gives for a digest mismatch.
  const std::string refused =
      "Talvo.jar failed mandatory release verification: protected client SHA-256 differs from signed metadata";
  struct Case {
    const char* name;
    // A plain function pointer, so each case's change must be a captureless lambda.
    void (*change)(const fs::path& client);
    std::string outcome;
  };
  const Case cases[] = {
      {"unchanged", [](const fs::path&) {}, ""},
      {"a byte flipped, mtime put back",
       [](const fs::path& client) {
         // The stat taken before the change supplies the file size, to find the middle byte, and
         // the original times to restore.
         struct stat before {};
         ASSERT_EQ(::stat(client.c_str(), &before), 0);
         UniqueFd fd(::open(client.c_str(), O_RDWR | O_CLOEXEC));
         char byte = 0;
         ASSERT_EQ(::pread(fd.get(), &byte, 1, before.st_size / 2), 1);
         byte = static_cast<char>(byte ^ 0x20);
         ASSERT_EQ(::pwrite(fd.get(), &byte, 1, before.st_size / 2), 1);
         // Writes back the original atime and mtime, so a check that trusted size and mtime alone
         // would see no change.
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::futimens(fd.get(), times), 0);
       },
       refused},
      {"replaced by a changed copy",
       [](const fs::path& client) {
         // The changed bytes go to a separate file that is renamed over the client, so the path
         // names another file with the original size.
         std::string bytes = readFile(client);
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
         writeFile(client.string() + ".new", bytes);
         fs::rename(client.string() + ".new", client);
       },
       refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    bundle(root, "1.0.0.2");
    // Clears digests remembered from the previous case's file, so each case's verification reads
    // its own bundle.
    clientDigestMemo().forget();
    ASSERT_TRUE(verifyClientForLaunchFrom({"", trust}, root, root / "Talvo.jar").ok());
    c.change(root / "Talvo.jar");
    Status confirmed = reconfirmClientForLaunch(root, root / "Talvo.jar", trust);
    // An empty expected outcome means the reconfirmation passed.
    EXPECT_EQ(confirmed ? "" : confirmed.message(), c.outcome);
  }
}

TEST_F(ClientRepair, LaunchVerificationOfAGoodBundleChangesNothing) {
  bundle(root, "1.0.0.2");
  bundle(payload / "client", "1.0.0.3");
  ASSERT_TRUE(verifyClientForLaunchFrom({payload, trust}, root, root / "Talvo.jar").ok());
  EXPECT_EQ(verifiedVersion(root), "1.0.0.2");

  // With no install root, the refusal wraps the manifest open error, naming the expected manifest
  // path and the OS reason.
  Status missing = verifyClientForLaunchFrom({"", trust}, dir / "elsewhere", dir / "elsewhere/Talvo.jar");
  EXPECT_EQ(missing.message(),
            "Talvo.jar failed mandatory release verification: read installed desktop manifest: open " +
                (dir / "elsewhere/Talvo.jar.release.json").string() + ": No such file or directory");
}

}  // namespace
}  // namespace talvo::install
