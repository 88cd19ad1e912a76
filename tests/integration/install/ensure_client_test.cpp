// ensureClient against the services emulator, which publishes releases
// signed with the key this development build trusts: first install, the
// same release again, refusals, updates, and updates that fail on the way.
// Local bundles made by the test are signed with the same key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "install/client_bundle.h"
#include "install/client_install.h"
#include "service/launcher_fetch.h"
#include "tests/integration/service/emulator_control.h"
#include "tests/support/release_signing.h"
#include "tests/unit/install/client_test_support.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;
using testing::Emission;
using testing::readFile;

const std::string kArtifacts = "/client-releases/";

std::string artifactPath(const std::string& version, const std::string& file) {
  return kArtifacts + version + "/artifacts/" + file;
}

class EnsureClient : public testing::EmulatorTest {
 protected:
  // Fields initialise in declaration order, not in this list's order, so dir is built before home
  // takes its path and before root is derived from it. Moving dir below home or root would hand
  // them an unconstructed directory. The key is loaded from the development key directory, so
  // bundles made by localBundle carry the key the build trusts.
  EnsureClient() : home(dir.path()), key(testing::TestReleaseKey::load(TALVO_DEV_RELEASE_KEY_DIR)) {}

  // Asks the emulator for a new release with the given settings, which later document fetches then
  // announce; the emulator's JSON answer is returned unchecked.
  Json publish(const Json& body) { return emulator.call("POST", "/releases", body); }
  Result<ClientReady> ensure() {
    // A failed document fetch is recorded as a test failure, but the run still goes on with a null
    // document. That way ensureClientFrom is also exercised without release metadata.
    Result<service::LauncherPayloadFull> document = service::fetchLauncherAPIFull();
    EXPECT_TRUE(document.ok()) << document.message();
    // Emissions are cleared on each call, so every assertion on seen covers one run only.
    seen.clear();
    return ensureClientFrom({"", builtInReleaseTrust()}, root, root / "Talvo.jar", document ? &*document : nullptr,
                            [this](const std::string& t, const std::string& d, int p) {
                              // Each progress report (title, detail, percent) is kept in order;
                              // tests compare the first and last entries, so the order matters.
                              seen.push_back({t, d, p});
                            });
  }
  // A bundle of `version` signed here, installed as if by an earlier run.
  void localBundle(const std::string& version) {
    // The archive is signed with the trusted key and written straight into root, so
    // readTrustedClientBundle accepts it as an install from an earlier run.
    testing::writeBundle(root, testing::signRelease(testing::makeClientArchive(version), version, key));
  }
  // A failed read returns its message in parentheses, so an unexpected failure shows its cause in
  // EXPECT_EQ output; FailedFirstInstallFails tests that message's prefix.
  std::string installed() {
    Result<TrustedClientBundle> bundle = readTrustedClientBundle(root);
    return bundle ? bundle->Release.Manifest.Version : "(" + bundle.message() + ")";
  }
  std::string recoveryCopy() {
    // The recovery copy is a full bundle under root/client-recovery; any read failure is reported
    // as "(none)".
    Result<TrustedClientBundle> bundle = readTrustedClientBundle(root / "client-recovery");
    return bundle ? bundle->Release.Manifest.Version : "(none)";
  }
  std::vector<std::string> requestedPaths() {
    std::vector<std::string> paths;
    // Lists every request the emulator recorded since its last reset or DELETE /requests, in
    // arrival order.
    for (const Json& request : emulator.requests()) paths.push_back(request["path"]);
    return paths;
  }
  bool downloadedClient() {
    for (const std::string& path : requestedPaths()) {
      // Only a fetch of the client jar itself counts; the manifest and signature paths end
      // differently, so metadata-only runs return false.
      if (path.ends_with("/artifacts/Talvo.jar")) return true;
    }
    return false;
  }
  void expectNoLeftovers() {
    // Staging, rollback and recovery names that must be gone after every run, whether it
    // succeeded, was refused or failed midway.
    for (const char* name : {".client-release-staged", ".client-release-rollback", ".client-release-interrupted",
                             ".client-recovery-staged", ".client-bundle-staged", "client-recovery.new"}) {
      EXPECT_FALSE(fs::exists(root / name)) << name;
    }
  }
  std::string log() { return readFile(root / "launcher.log"); }
  // The last emission of a run that ends with a verified client: fixed title, the verified
  // version, 100 percent.
  Emission ready(const std::string& version) { return {"Talvo.jar", "Ready · verified v" + version, 100}; }

  testing::TempDir dir;
  testing::ScopedHome home;
  fs::path root = dir / "Talvo";
  testing::TestReleaseKey key;
  std::vector<Emission> seen;
};

TEST_F(EnsureClient, FirstStartInstallsTheAnnouncedReleaseThenKeepsIt) {
  auto done = ensure();
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(installed(), "1.0.0.1");
  EXPECT_EQ(readFile(root / "version.txt"), "1.0.0.1");
  // A seed check, a download step and the final ready emission are the least a first install
  // reports.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), (Emission{"Installing client", "Checking protected package seed", 0}));
  EXPECT_EQ(seen[seen.size() - 2].title, "Downloading protected client");
  EXPECT_EQ(seen[seen.size() - 2].pct, 100);
  EXPECT_EQ(seen.back(), ready("1.0.0.1"));
  // The manifest and its signature are fetched and checked before the client and its signature are
  // requested.
  EXPECT_EQ(requestedPaths(), (std::vector<std::string>{
                                  "/api/launcher",
                                  artifactPath("1.0.0.1", "Talvo.jar.release.json"),
                                  artifactPath("1.0.0.1", "Talvo.jar.release.json.ed25519"),
                                  artifactPath("1.0.0.1", "Talvo.jar"),
                                  artifactPath("1.0.0.1", "Talvo.jar.ed25519"),
                              }));
  expectNoLeftovers();
  // The client signature gets mode 0644 with the process umask removed. The lambda reads the umask
  // by setting 0 and restoring the old value: umask 022 expects 0644, umask 077 expects 0600.
  EXPECT_EQ(
      testing::modeOf(root / "Talvo.jar.ed25519") & 0777, 0644u & ~[] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
      }());

  // The same release, same bytes: nothing is downloaded.
  emulator.reset();
  ASSERT_TRUE(ensure().ok());
  EXPECT_EQ(seen, std::vector<Emission>{ready("1.0.0.1")});
  EXPECT_FALSE(downloadedClient());
}

TEST_F(EnsureClient, RefusedTransitionsFailAndKeepTheLocalClient) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string local;  // the installed version before and after
    std::string error;
  };
  // Each case arranges a local install and a published release, then expects the exact refusal
  // message and an unchanged install.
  const std::vector<Case> cases = {
      {"same version, other manifest bytes",
       [&] {
         ASSERT_TRUE(ensure().ok());
         publish({{"version", "1.0.0.1"}, {"released_at", "2025-06-01T00:00:00Z"}});
       },
       "1.0.0.1", "immutable signed client version changed bytes"},
      {"same version, other client",
       [&] {
         ASSERT_TRUE(ensure().ok());
         publish({{"version", "1.0.0.1"}, {"padding_bytes", 1000}});
       },
       "1.0.0.1", "immutable signed client version changed bytes"},
      {"lower numerically, higher as text",
       [&] {
         localBundle("1.0.0.10");
         publish({{"version", "1.0.0.9"}});
       },
       "1.0.0.10", "signed client rollback refused: v1.0.0.10 -> v1.0.0.9"},
      {"the same number written two ways",
       [&] {
         localBundle("1.2.0.0");
         publish({{"version", "1.02.0.0"}});
       },
       "1.2.0.0", "signed client release uses an ambiguous numeric version"},
      {"not a version to move to",
       [&] {
         localBundle("1.0.0.1");
         publish({{"version", "0.0.0.0"}});
       },
       "1.0.0.1", "signed client release has an invalid version transition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emulator.reset();
    // Each case starts with no install at all, so one case's local client never leaks into the
    // next.
    fs::remove_all(root);
    c.arrange();
    ASSERT_EQ(installed(), c.local);
    // Requests made while arranging (the install in the first two cases) are dropped, so
    // downloadedClient sees only the refused run.
    emulator.call("DELETE", "/requests");
    auto refused = ensure();
    EXPECT_EQ(refused.message(), c.error);
    EXPECT_EQ(installed(), c.local);
    EXPECT_TRUE(seen.empty()) << "a refusal emits nothing: the row shows the error";
    EXPECT_FALSE(downloadedClient());
    expectNoLeftovers();
  }
}

TEST_F(EnsureClient, HigherReleaseIsInstalledAndTheReplacedOneKept) {
  localBundle("1.0.0.9");
  publish({{"version", "1.0.0.10"}});
  auto done = ensure();
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(installed(), "1.0.0.10");
  EXPECT_EQ(recoveryCopy(), "1.0.0.9");
  EXPECT_EQ(readFile(root / "version.txt"), "1.0.0.10");
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), (Emission{"Update available", "v1.0.0.9 → v1.0.0.10", 0}));
  EXPECT_EQ(seen.back(), ready("1.0.0.10"));
  expectNoLeftovers();

  // Only the client deleted: the recovery copy comes back, is older than
  // the announced release, and is updated again.
  fs::remove(root / "Talvo.jar");
  done = ensure();
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(installed(), "1.0.0.10");
  EXPECT_EQ(seen.front(), (Emission{"Update available", "v1.0.0.9 → v1.0.0.10", 0}));
  EXPECT_EQ(seen.back(), ready("1.0.0.10"));
}

TEST_F(EnsureClient, FailedUpdateKeepsTheVerifiedClient) {
  struct Case {
    const char* name;
    std::function<void()> spoil;  // the update to 1.0.0.2 fails on the way
    std::string cause;            // how the logged cause begins
  };
  const std::vector<Case> cases = {
      {"download cut off",
       [&] {
         emulator.fault({{"path", artifactPath("1.0.0.2", "Talvo.jar")}, {"truncate", true}});
       },
       "transfer closed with "},
      {"client tampered on the way",
       [&] {
         emulator.fault({{"path", artifactPath("1.0.0.2", "Talvo.jar")}, {"tamper", true}});
       },
       "downloaded artifact SHA-256 mismatch"},
      {"signature missing",
       [&] {
         emulator.fault({{"path", artifactPath("1.0.0.2", "Talvo.jar.ed25519")}, {"status", 404}});
       },
       "download client signature: release metadata returned HTTP 404"},
      {"signature from another release",
       [&] {
         emulator.call("PUT", "/releases/1.0.0.2/files/Talvo.jar.ed25519", {{"from", "1.0.0.1"}});
       },
       "verify staged protected client: desktop artifact signature SHA-256 differs from signed metadata"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emulator.reset();
    fs::remove_all(root);
    ASSERT_TRUE(ensure().ok());
    publish({{"version", "1.0.0.2"}});
    c.spoil();
    auto done = ensure();
    // The run still succeeds because a verified client remains; the result names the running
    // version, the wanted one and why the update failed.
    ASSERT_TRUE(done.ok()) << done.message();
    EXPECT_EQ(installed(), "1.0.0.1");
    EXPECT_EQ(done->version, "1.0.0.1") << "the client that runs";
    EXPECT_EQ(done->wantedVersion, "1.0.0.2");
    EXPECT_TRUE(done->updateError.starts_with(c.cause)) << done->updateError;
    EXPECT_EQ(readFile(root / "version.txt"), "1.0.0.1");
    // The log line is the retention prefix followed directly by the cause, so each case's cause
    // prefix must appear right after it.
    EXPECT_NE(log().find("signed client update failed; retaining last verified client: " + c.cause), std::string::npos)
        << log();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (Emission{"Update available", "v1.0.0.1 → v1.0.0.2", 0}));
    EXPECT_NE(seen.back().detail, "Ready · verified v1.0.0.2");
    expectNoLeftovers();
  }
}

TEST_F(EnsureClient, FailedFirstInstallFails) {
  emulator.fault({{"path", artifactPath("1.0.0.1", "Talvo.jar")}, {"tamper", true}});
  EXPECT_EQ(ensure().message(), "downloaded artifact SHA-256 mismatch");
  // With no install, installed() returns the read error in parentheses; rfind(…, 0) == 0 tests
  // that it starts with the manifest-open message.
  EXPECT_EQ(installed().rfind("(read installed desktop manifest: open ", 0), 0u) << installed();
  EXPECT_FALSE(fs::exists(root / "version.txt"));
  expectNoLeftovers();

  ASSERT_TRUE(ensure().ok()) << "the next attempt starts clean";
  EXPECT_EQ(installed(), "1.0.0.1");
}

TEST_F(EnsureClient, UnreachableReleaseFallsBackToTheLocalClient) {
  emulator.fault(
      {{"path", artifactPath("1.0.0.1", "Talvo.jar.release.json")}, {"status", 503}, {"body", "busy"}, {"times", 0}});
  // With no local client and no reachable metadata, the run fails, and the message joins the "no
  // verified client" prefix with the HTTP cause.
  EXPECT_EQ(ensure().message(), "no verified Talvo client is available: release metadata returned HTTP 503");

  localBundle("1.0.0.5");
  auto done = ensure();
  ASSERT_TRUE(done.ok()) << done.message();
  // A verified local client that the announced release would not raise runs at once, with a single
  // ready emission.
  EXPECT_EQ(seen, std::vector<Emission>{ready("1.0.0.5")});
  EXPECT_EQ(done->version, "1.0.0.5");
  EXPECT_EQ(done->updateError, "") << "the announced 1.0.0.1 is no update of 1.0.0.5";
  EXPECT_NE(log().find("signed release refresh unavailable; using last verified client: release metadata returned "
                       "HTTP 503"),
            std::string::npos)
      << log();
  EXPECT_EQ(installed(), "1.0.0.5");
}

// The document announces a higher release whose signed metadata can't be
// had: the older client stays and runs, and the result says so.
TEST_F(EnsureClient, UnreachableUpdateNamesTheClientThatStays) {
  localBundle("1.0.0.1");
  publish({{"version", "1.0.0.2"}});
  emulator.fault(
      {{"path", artifactPath("1.0.0.2", "Talvo.jar.release.json")}, {"status", 503}, {"body", "busy"}, {"times", 0}});
  auto done = ensure();
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(done->version, "1.0.0.1");
  EXPECT_EQ(done->wantedVersion, "1.0.0.2");
  // Unlike the log line, updateError carries only the fetch cause, without the retention prefix.
  EXPECT_EQ(done->updateError, "release metadata returned HTTP 503");
  EXPECT_EQ(installed(), "1.0.0.1");
}

}  // namespace
}  // namespace talvo::install
