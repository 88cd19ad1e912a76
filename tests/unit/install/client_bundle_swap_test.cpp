// Replacing the installed bundle: only verified bundles are placed, a failure
// puts the old one back, and recovery turns whatever an interruption left
// into a verified bundle again.
#include "install/client_bundle_swap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "install/client_swap_probe.h"
#include "install/file_digest.h"
#include "install/file_digest_memo.h"
#include "tests/unit/install/client_test_support.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// What the probe does at each step; set by the test that needs it.
std::function<void(std::string_view)>& stepAction() {
  // A function-local static that holds one action for the whole process. The probe installed by
  // the fixture calls it on each step the swap reports.
  static std::function<void(std::string_view)> action;
  return action;
}

class ClientBundleSwap : public testing::ClientInstallTest {
 protected:
  // Clears any action left by an earlier test, then installs a probe that forwards each step name
  // to stepAction() only when an action is set.
  ClientBundleSwap() {
    stepAction() = nullptr;
    setClientSwapProbe([](std::string_view step) {
      if (stepAction()) stepAction()(step);
    });
  }
  // Clears the action so a test's lambda, which captures that test's locals by reference, is never
  // called after the test ends.
  ~ClientBundleSwap() override { stepAction() = nullptr; }

  // The directory where the install keeps the displaced files of the current bundle while it
  // swaps.
  fs::path rollback() { return root / ".client-release-rollback"; }
  // directory_iterator gives no fixed order, so the names are sorted to compare against a sorted
  // list.
  std::vector<std::string> entries(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The staged client's inode is recorded first so that a rename can be told apart from a copy. The
// memo is emptied and its reuse count noted, so any rise in reuses comes from this install alone.
TEST_F(ClientBundleSwap, InstallsIntoAnEmptyRoot) {
  fs::create_directories(root);
  fs::path staged = bundle(dir / "staged", "1.0.0.1");
  struct stat before {};
  ASSERT_EQ(::stat((staged / "Talvo.jar").c_str(), &before), 0);
  clientDigestMemo().forget();
  size_t reusesBefore = clientDigestMemo().reuses();
  ASSERT_TRUE(installTrustedClientBundle(staged, root, trust).ok());
  // The install read the staged client once; its checks after the move
  // reused that digest instead of reading the placed client again.
  EXPECT_GT(clientDigestMemo().reuses(), reusesBefore);
  // The digest the memo holds for the placed client must equal a fresh SHA-256 of that file.
  EXPECT_EQ(clientDigestMemo().known(root / "Talvo.jar"), fileSHA256(root / "Talvo.jar").value());
  struct stat after {};
  ASSERT_EQ(::stat((root / "Talvo.jar").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the staged client itself was placed, not a copy of it";
  EXPECT_EQ(verifiedVersion(root), "1.0.0.1");
  EXPECT_TRUE(fs::is_empty(staged)) << "the staged files were moved, not copied";
  EXPECT_FALSE(fs::exists(rollback()));
  EXPECT_FALSE(fs::exists(root / "client-recovery")) << "nothing verified was replaced";
}

TEST_F(ClientBundleSwap, ReplacesTheBundleAndKeepsTheOldOneForRecovery) {
  bundle(root, "1.0.0.1");
  bundle(root / "client-recovery", "1.0.0.0");
  ASSERT_TRUE(installTrustedClientBundle(bundle(dir / "staged", "1.0.0.2"), root, trust).ok());
  EXPECT_EQ(verifiedVersion(root), "1.0.0.2");
  EXPECT_EQ(verifiedVersion(root / "client-recovery"), "1.0.0.1") << "the replaced bundle, not an older one";
  // Masking with 0077 checks that the recovery copy gives no access to group or others.
  EXPECT_EQ(testing::modeOf(root / "client-recovery") & 0077, 0u);
  EXPECT_EQ(entries(root), (std::vector<std::string>{"Talvo.jar", "Talvo.jar.ed25519", "Talvo.jar.release.json",
                                                     "Talvo.jar.release.json.ed25519", "client-recovery"}))
      << "no rollback, no half-made recovery copy";
}

// Flipping byte 3 of the manifest signature makes the staged bundle fail verification. The root
// must then hold the same four files and nothing more.
TEST_F(ClientBundleSwap, UnverifiedStagedBundleChangesNothing) {
  bundle(root, "1.0.0.1");
  testing::ReleaseFiles tampered = release("1.0.0.2");
  tampered.manifestSignature[3] ^= 0x01;
  testing::writeBundle(dir / "staged", tampered);
  Status refused = installTrustedClientBundle(dir / "staged", root, trust);
  EXPECT_EQ(refused.message(), "Ed25519 release signature is invalid");
  EXPECT_EQ(verifiedVersion(root), "1.0.0.1");
  EXPECT_EQ(entries(root), (std::vector<std::string>{"Talvo.jar", "Talvo.jar.ed25519", "Talvo.jar.release.json",
                                                     "Talvo.jar.release.json.ed25519"}));
}

TEST_F(ClientBundleSwap, FailuresPutTheOldBundleBack) {
  struct Case {
    const char* name;
    // A probe step name, such as "displaced Talvo.jar.release.json".
    std::string at;                                       // the step after which the fault strikes
    std::function<void(const fs::path&)> fault;           // given the staged directory
    std::function<std::string(const fs::path&)> message;  // given the staged directory
  };
  // First case: after the manifest is displaced, a directory is made at the rollback path of its
  // signature, so the next rename fails with EISDIR. Second case: the staged signature is deleted
  // before it is placed, giving ENOENT. Third case: the placed client is overwritten, so the check
  // after the move fails on size.
  const std::vector<Case> cases = {
      {"a file can't be displaced", "displaced Talvo.jar.release.json",
       [&](const fs::path&) { writeFile(rollback() / "Talvo.jar.release.json.ed25519/in-the-way", "x"); },
       [&](const fs::path&) {
         return "preserve current client bundle: rename " + (root / "Talvo.jar.release.json.ed25519").string() + " " +
                (rollback() / "Talvo.jar.release.json.ed25519").string() + ": Is a directory";
       }},
      {"a file can't be placed", "placed Talvo.jar.release.json",
       [](const fs::path& staged) { fs::remove(staged / "Talvo.jar.release.json.ed25519"); },
       [&](const fs::path& staged) {
         return "install trusted client bundle: rename " + (staged / "Talvo.jar.release.json.ed25519").string() + " " +
                (root / "Talvo.jar.release.json.ed25519").string() + ": No such file or directory";
       }},
      {"the placed bundle does not verify", "placed Talvo.jar",
       [&](const fs::path&) { writeFile(root / "Talvo.jar", "not the client"); },
       [](const fs::path&) {
         return std::string("verify installed client bundle: protected client size differs from signed metadata");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    bundle(root, "1.0.0.1");
    fs::path staged = bundle(dir / "staged", "1.0.0.2");
    // The action captures c and staged by reference. It is cleared on the line after the install,
    // before either goes out of scope.
    stepAction() = [&](std::string_view step) {
      if (step == c.at) c.fault(staged);
    };
    Status failed = installTrustedClientBundle(staged, root, trust);
    stepAction() = nullptr;
    EXPECT_EQ(failed.message(), c.message(staged));
    EXPECT_EQ(verifiedVersion(root), "1.0.0.1");
    ASSERT_TRUE(fs::is_directory(rollback())) << "the rollback directory stays for the next recovery";

    // The next install is not held up by what the failed one left.
    fs::remove_all(staged);
    // The rollback directory left by the failure must not block a new install, and a successful
    // install removes it.
    ASSERT_TRUE(installTrustedClientBundle(bundle(dir / "staged", "1.0.0.2"), root, trust).ok());
    EXPECT_EQ(verifiedVersion(root), "1.0.0.2");
    EXPECT_FALSE(fs::exists(rollback()));
    fs::remove_all(dir / "staged");
  }
}

// With no rollback directory there is nothing to recover. A root that does not exist is also
// accepted without error.
TEST_F(ClientBundleSwap, RecoveryWithoutRollbackDoesNothing) {
  bundle(root, "1.0.0.1");
  ASSERT_TRUE(recoverInterruptedTrustedClientInstall(root, trust).ok());
  EXPECT_TRUE(recoverInterruptedTrustedClientInstall(dir / "no-root", trust).ok());
  EXPECT_EQ(verifiedVersion(root), "1.0.0.1");
}

// A plain file at the rollback path is refused by both recovery and install with the same message,
// and the installed bundle is left as it was.
TEST_F(ClientBundleSwap, RollbackPathMustBeADirectory) {
  bundle(root, "1.0.0.1");
  writeFile(rollback(), "not a directory");
  EXPECT_EQ(recoverInterruptedTrustedClientInstall(root, trust).message(), "client rollback path is not a directory");
  EXPECT_EQ(installTrustedClientBundle(bundle(dir / "staged", "1.0.0.2"), root, trust).message(),
            "client rollback path is not a directory");
  EXPECT_EQ(verifiedVersion(root), "1.0.0.1");
}

TEST_F(ClientBundleSwap, CompletedInstallOnlyLosesItsRollback) {
  bundle(root, "1.0.0.2");
  bundle(rollback(), "1.0.0.1");
  ASSERT_TRUE(recoverInterruptedTrustedClientInstall(root, trust).ok());
  EXPECT_EQ(verifiedVersion(root), "1.0.0.2");
  EXPECT_FALSE(fs::exists(rollback()));
}

TEST_F(ClientBundleSwap, ReassemblyPrefersTheDisplacedCopies) {
  struct Case {
    const char* name;
    std::vector<const char*> displaced;  // old files in the rollback directory
    std::vector<const char*> placed;     // new files in the install root
  };
  for (const Case& c : std::vector<Case>{
           // Interrupted between displacing the signature and the client.
           {"client not yet displaced", {"Talvo.jar.ed25519", "Talvo.jar.release.json"}, {}},
           {"all displaced",
            {"Talvo.jar.ed25519", "Talvo.jar.release.json", "Talvo.jar.release.json.ed25519", "Talvo.jar"},
            {}},
           {"some placed",
            {"Talvo.jar.ed25519", "Talvo.jar.release.json", "Talvo.jar.release.json.ed25519", "Talvo.jar"},
            {"Talvo.jar.ed25519", "Talvo.jar.release.json"}},
           // Every name of the root holds another release's file; only the
           // displaced copy makes the bundle whole.
           {"new file beside the displaced one", {"Talvo.jar.ed25519"}, {"Talvo.jar.ed25519"}},
       }) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    bundle(root, "1.0.0.1");
    fs::create_directories(rollback());
    // Moving a file from root into the rollback directory mimics the displace step. fs::copy_file
    // below mimics placing a new file.
    for (const char* name : c.displaced) fs::rename(root / name, rollback() / name);
    bundle(dir / "new", "1.0.0.2");
    for (const char* name : c.placed) fs::copy_file(dir / "new" / name, root / name);

    ASSERT_TRUE(recoverInterruptedTrustedClientInstall(root, trust).ok());
    EXPECT_EQ(verifiedVersion(root), "1.0.0.1");
    EXPECT_FALSE(fs::exists(rollback()));
    // Recovery must also leave no ".client-release-interrupted" path in root.
    EXPECT_FALSE(fs::exists(root / ".client-release-interrupted"));
  }
}

// Each case leaves a rollback that cannot make a verified bundle. Recovery must log why, put the
// displaced metadata back byte for byte, delete the rollback directory, and leave root open to a
// later install.
TEST_F(ClientBundleSwap, RollbackWithoutAVerifiedBundleIsPutBackAndCleared) {
  struct Case {
    const char* name;
    // Builds root and the rollback directory the way the interrupted install left them.
    std::function<void()> leave;  // the state an interrupted install left
    std::string logged;
    std::string rootClient;  // what "Talvo.jar" holds afterwards ("" = none)
  };
  // The cases cover a first install cut short while placing, a client that was deleted before the
  // install, and a previous bundle whose client fails its digest check.
  const std::vector<Case> cases = {
      {"first install interrupted while placing",
       [&] {
         fs::create_directories(rollback());
         bundle(dir / "new", "1.0.0.2");
         fs::copy_file(dir / "new/Talvo.jar.ed25519", root / "Talvo.jar.ed25519");
       },
       "client install recovery: the previous bundle had no Talvo.jar", ""},
      {"client deleted before the install",
       [&] {
         bundle(root, "1.0.0.1");
         fs::remove(root / "Talvo.jar");
         fs::create_directories(rollback());
         fs::rename(root / "Talvo.jar.ed25519", rollback() / "Talvo.jar.ed25519");
       },
       "client install recovery: the previous bundle had no Talvo.jar", ""},
      {"previous bundle broken",
       [&] {
         testing::ReleaseFiles broken = release("1.0.0.1");
         broken.client[broken.client.size() / 2] ^= 0x01;
         testing::writeBundle(root, broken);
         fs::create_directories(rollback());
         // The broken client has the right size but one flipped byte. Moving it into the rollback
         // directory makes recovery reject it on its SHA-256, which is the reason logged.
         fs::rename(root / "Talvo.jar", rollback() / "Talvo.jar");
       },
       "client install recovery: interrupted client rollback is not trusted: protected client SHA-256 differs from "
       "signed metadata",
       "broken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::remove_all(dir / "new");
    c.leave();
    // For each metadata name, the rollback copy is recorded when there is one, otherwise the root
    // copy. That is the content recovery is expected to leave in root.
    std::map<std::string, std::string> before;
    for (const char* name : {"Talvo.jar.ed25519", "Talvo.jar.release.json", "Talvo.jar.release.json.ed25519"}) {
      before[name] = fs::exists(rollback() / name) ? readFile(rollback() / name) : readFile(root / name);
    }

    ASSERT_TRUE(recoverInterruptedTrustedClientInstall(root, trust).ok());
    EXPECT_FALSE(fs::exists(rollback()));
    EXPECT_FALSE(fs::exists(root / ".client-release-interrupted"));
    EXPECT_TRUE(logHas(c.logged)) << log();
    for (const auto& [name, bytes] : before) EXPECT_EQ(readFile(root / name), bytes) << name << " as it was";
    // An empty rootClient means no client may be left. Otherwise only the size is compared, since
    // the restored broken client differs from the release by one byte.
    if (c.rootClient.empty()) {
      EXPECT_FALSE(fs::exists(root / "Talvo.jar"));
    } else {
      EXPECT_EQ(fs::file_size(root / "Talvo.jar"), release("1.0.0.1").client.size());
    }

    // The leftovers no longer stand in the way of an install.
    ASSERT_TRUE(installTrustedClientBundle(bundle(dir / "staged", "1.0.0.3"), root, trust).ok());
    EXPECT_EQ(verifiedVersion(root), "1.0.0.3");
    fs::remove_all(dir / "staged");
  }
}

}  // namespace
}  // namespace talvo::install
