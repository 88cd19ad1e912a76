// ensureClient without the services: the local bundle, its repairs from the
// recovery copy and the package payload, and what the client row shows.
// The rows with a remote release run against the services emulator
// (tests/integration/install/client_install_test.cpp).
#include "install/client_install.h"

#include <gtest/gtest.h>

#include <mutex>

#include "install/client_lock.h"
#include "install/client_swap_probe.h"
#include "tests/unit/install/client_test_support.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;
using testing::Emission;

// The reason text that both the fallback log line and the "no verified Talvo client" failure end
// with, because these calls run without the services and no remote release metadata is read.
const std::string kUnavailable = "launcher API release metadata is unavailable";

// Set only by noteLockFreeStep; each test that installs that probe resets it to false first.
bool lockFreeStepSeen = false;
// Installed as the swap probe, so it runs at each step that changes the install root. If try_lock
// succeeds, nothing held the client lock at that step; the lock is released at once and the flag
// records the gap.
void noteLockFreeStep(std::string_view) {
  if (clientLock().try_lock()) {
    clientLock().unlock();
    lockFreeStepSeen = true;
  }
}

class EnsureClientOffline : public testing::ClientInstallTest {
 protected:
  // An empty payloadRoot by default means no package payload to seed from. The recorder appends
  // every progress emission to `seen`, so tests compare the exact sequence a call reported.
  Result<ClientReady> ensure(const fs::path& payloadRoot = {}) {
    return ensureClientFrom({payloadRoot, trust}, root, root / "Talvo.jar", nullptr, recorder());
  }
  fs::path payload = dir / "payload";
  // The first emission whenever the local bundle does not verify and a seed from the payload is
  // tried; it reports 0 percent.
  const Emission seedCheck{"Installing client", "Checking protected package seed", 0};
};

TEST_F(EnsureClientOffline, ClientPathMustBeTheInstallRootsClient) {
  for (const fs::path& outside : {dir / "Talvo.jar", root / "game/Talvo.jar", root / "Talvo.jar.bak", root}) {
    // Each of these paths is refused with the same message, whether it sits outside the root, in a
    // subdirectory, is a sibling file or is the root itself.
    EXPECT_EQ(ensureClientFrom({"", trust}, root, outside, nullptr, nullptr).message(),
              "client path is outside the canonical Talvo install bundle")
        << outside;
  }
  // No install root exists after four refusals, so the path check runs before the root is created.
  EXPECT_FALSE(fs::exists(root)) << "refused before anything is made";
  bundle(root, "1.0.0.1");
  // Spellings that resolve to root/Talvo.jar are accepted, including one through root/game, which
  // is never created.
  for (const fs::path& same : {root / "Talvo.jar", root / "./Talvo.jar", root / "game/../Talvo.jar"}) {
    EXPECT_TRUE(ensureClientFrom({"", trust}, root, same, nullptr, nullptr).ok()) << same;
  }
}

TEST_F(EnsureClientOffline, FirstStartSeedsFromThePayload) {
  bundle(payload / "client", "1.0.0.3");
  // Reset before the probe is set, so a stale true from another test cannot fail this one.
  lockFreeStepSeen = false;
  setClientSwapProbe(noteLockFreeStep);
  auto done = ensure(payload);
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_FALSE(lockFreeStepSeen) << "the seed ran under the client lock";
  EXPECT_EQ(verifiedVersion(root), "1.0.0.3");
  EXPECT_EQ(seen, (std::vector<Emission>{seedCheck, {"Talvo.jar", "Ready · verified v1.0.0.3", 100}}));
  EXPECT_TRUE(logHas("seeded signed-package Talvo.jar"));
  // The seed still logs the unavailable refresh, since these calls do no download.
  EXPECT_TRUE(logHas("signed release refresh unavailable; using last verified client: " + kUnavailable));
  EXPECT_FALSE(fs::exists(root / "version.txt"));
}

TEST_F(EnsureClientOffline, FirstStartWithoutAnythingFails) {
  auto done = ensure();
  EXPECT_EQ(done.message(), "no verified Talvo client is available: " + kUnavailable);
  EXPECT_EQ(seen, std::vector<Emission>{seedCheck});
  // Even a failed first start leaves the root directory behind.
  EXPECT_TRUE(fs::is_directory(root)) << "the install root is made first";

  bundle(payload / "client", "1.0.0.3");
  // The signed metadata stays, but the client file is replaced, so verification fails on size
  // before any digest.
  testing::writeFile(payload / "client/Talvo.jar", "not the client");
  done = ensure(payload);
  EXPECT_EQ(done.message(), "no verified Talvo client is available: " + kUnavailable);
  EXPECT_TRUE(
      logHas("protected package seed rejected: verify bundled protected client: protected client size "
             "differs from signed metadata"))
      << log();
}

TEST_F(EnsureClientOffline, VerifiedLocalClientIsUsedAsItIs) {
  bundle(root, "1.0.0.2");
  bundle(payload / "client", "1.0.0.3");
  ASSERT_TRUE(ensure(payload).ok());
  // A verified local bundle yields only the ready emission; seedCheck is absent.
  EXPECT_EQ(seen, (std::vector<Emission>{{"Talvo.jar", "Ready · verified v1.0.0.2", 100}}))
      << "no seed check when the local bundle verifies";
  EXPECT_EQ(verifiedVersion(root), "1.0.0.2") << "the payload never replaces a verified client";
}

TEST_F(EnsureClientOffline, DeletedClientComesBackFromTheRecoveryCopy) {
  bundle(root, "1.0.0.2");
  bundle(root / "client-recovery", "1.0.0.1");
  testing::writeFile(root / "version.txt", "1.0.0.2");
  fs::remove(root / "Talvo.jar");
  ASSERT_TRUE(ensure(payload).ok());
  EXPECT_EQ(verifiedVersion(root), "1.0.0.1");
  EXPECT_EQ(seen, (std::vector<Emission>{{"Talvo.jar", "Ready · verified v1.0.0.1", 100}}))
      << "the verified bundle's own version, not version.txt's";
}

TEST_F(EnsureClientOffline, FailedRecoveryIsLoggedAndTheSeedFollows) {
  bundle(root, "1.0.0.2");
  fs::remove(root / "Talvo.jar");
  testing::ReleaseFiles broken = release("1.0.0.1");
  // Flipping the low bit of the signature's first byte breaks only the recorded signature digest,
  // so the recovery copy fails verification while the payload stays usable.
  broken.artifactSignature[0] ^= 0x01;
  testing::writeBundle(root / "client-recovery", broken);
  bundle(payload / "client", "1.0.0.3");
  ASSERT_TRUE(ensure(payload).ok());
  EXPECT_TRUE(logHas("trusted client recovery failed: desktop artifact signature SHA-256 differs from signed metadata"))
      << log();
  EXPECT_EQ(verifiedVersion(root), "1.0.0.3");
  EXPECT_EQ(seen.back(), (Emission{"Talvo.jar", "Ready · verified v1.0.0.3", 100}));
}

}  // namespace
}  // namespace talvo::install
