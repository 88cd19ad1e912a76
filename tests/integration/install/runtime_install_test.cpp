// The private Java runtime against the services emulator: first install,
// seeding from a package payload, repair, the checks that keep a bad archive
// out, and the clean-up running beside an install.
#include "install/runtime_install.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/process.h"
#include "install/download_flow.h"
#include "install/install_cleanup.h"
#include "tests/integration/install/runtime_archive_facts.h"
#include "tests/integration/service/emulator_control.h"

namespace talvo::install {
namespace {

using testing::Emission;
using testing::kArchivePath;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Drives ensureJREFrom against the services emulator. The fixture owns a temp directory, a scoped
// home pointing at it, the install root "Talvo" inside it, and a vector that records every
// progress emission as title, detail and number. Each test prepares the root or a payload
// directory and may queue emulator faults before calling ensure. It then checks the returned
// Status, the files left under the root, the emulator's request count, launcher.log and the
// recorded emissions. expectJavaRuns is the end-to-end proof that a working runtime was installed.
// fakePayload gives a runtime that passes the completeness check but fails expectJavaRuns, so a
// seeded copy can be told apart from a downloaded one.
class RuntimeInstall : public testing::EmulatorTest {
 protected:
  // dir is declared before home, so it is already constructed when dir.path() is read here.
  // Reordering those two members would hand ScopedHome an unconstructed TempDir.
  RuntimeInstall() : home(dir.path()) {}

  // An empty payload path means the package carries no runtime. The archive description is always
  // the linux/amd64 one.
  RuntimeProvision provision(const std::filesystem::path& payload = {}) {
    return {payload, jreArchive("linux", "amd64")};
  }
  Status ensure(const RuntimeProvision& from) {
    // Every emission is appended to seen, so tests can check both the order and the last state.
    // The lambda captures this, so the fixture must outlive the call; the threaded test joins
    // before returning.
    return ensureJREFrom(from, root, javaBin, [this](const std::string& t, const std::string& d, int p) {
      seen.push_back({t, d, p});
    });
  }
  // Counts requests since the last reset. EmulatorTest::SetUp resets before each test, and tests
  // that need a fresh count reset again.
  int requests() { return emulator.stats()["requests"].get<int>(); }
  std::string log() { return readFile(root / "launcher.log"); }
  bool sawDetail(const std::string& detail) {
    return std::any_of(seen.begin(), seen.end(), [&](const Emission& e) { return e.detail == detail; });
  }
  // Runs the installed runtime headless, the way the game is started.
  void expectJavaRuns() {
    // -version writes to stderr. Headless mode matches how the game is started, and the 60 s limit
    // covers a slow first JVM start.
    Result<ProcessOutcome> ran = runProcess(
        {{javaBin.string(), "-Djava.awt.headless=true", "-version"}, std::nullopt, std::chrono::seconds(60)});
    ASSERT_TRUE(ran.ok()) << ran.message();
    EXPECT_EQ(ran->exitStatus, 0) << ran->stderrBytes;
    // The fake payload's script prints to stdout without this text, so a fake java fails here even
    // though it exits 0.
    EXPECT_NE(ran->stderrBytes.find("version \""), std::string::npos) << ran->stderrBytes;
  }
  // A payload runtime that is complete but is not really Java.
  std::filesystem::path fakePayload() {
    std::filesystem::path payload = dir / "package/payload";
    // Mode 0755 makes the script executable.
    writeFile(payload / "jre/bin/java", "#!/bin/sh\necho payload java\n", 0755);
    // With bin/java and lib/jvm.cfg both present the payload counts as complete. The
    // broken-runtime test leaves out jvm.cfg for exactly that reason.
    writeFile(payload / "jre/lib/jvm.cfg", "-server KNOWN\n");
    // A relative symlink, checked later to arrive in the install root still as a symlink rather
    // than as a copied file.
    std::filesystem::create_symlink("../lib/jvm.cfg", payload / "jre/bin/cfg-link");
    return payload;
  }

  TempDir dir;
  testing::ScopedHome home;
  std::filesystem::path root = dir / "Talvo";
  std::filesystem::path javaBin = root / "jre/bin/java";
  std::vector<Emission> seen;
};

TEST_F(RuntimeInstall, FirstStartWithoutPayloadDownloadsChecksAndUnpacksARuntimeThatRuns) {
  Status done = ensure(provision());
  ASSERT_TRUE(done.ok()) << done.message();
  expectJavaRuns();

  // The downloaded archive must not stay in the root once extraction is done.
  EXPECT_FALSE(std::filesystem::exists(root / "jre-linux-x64.zip")) << "the archive is removed after extraction";
  // Entries named jdk-… are extraction leftovers, and none may remain after a successful install.
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("jdk-")) << entry.path();
  }
  Json recorded = emulator.requests();
  ASSERT_EQ(recorded.size(), 1u);
  std::string path = recorded[0]["path"];
  // The only request is for the archive path with a ?t= query appended.
  EXPECT_TRUE(path.starts_with(kArchivePath + "?t=")) << path;
  // The text after "?t=" must parse as an integer greater than 1700000000.
  EXPECT_GT(std::stoll(path.substr(path.find("?t=") + 3)), 1700000000);

  // The payload check is reported even when no payload exists.
  EXPECT_TRUE(sawDetail("Checking signed package payload"));
  EXPECT_TRUE(sawDetail("First-run install — ~47 MB"));
  EXPECT_TRUE(sawDetail("Preparing files…"));
  EXPECT_TRUE(
      std::any_of(seen.begin(), seen.end(), [](const Emission& e) { return e.title == "Downloading Java runtime"; }));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                          [](const Emission& e) { return e.title == "Extracting" && e.detail.ends_with(" files"); }));
  // The last emission is the final state, so a successful download ends on "Installed · Temurin
  // 21".
  EXPECT_EQ(seen.back().title, "Java runtime");
  EXPECT_EQ(seen.back().detail, "Installed · Temurin 21");
  // A missing payload must not be logged as a failed seed, because it is the normal download case.
  EXPECT_EQ(log().find("bundled JRE seed failed"), std::string::npos) << "no payload is not a seeding failure";

  // Present and complete now: left alone, no request at all.
  emulator.reset();
  seen.clear();
  ASSERT_TRUE(ensure(provision(fakePayload())).ok());
  EXPECT_EQ(requests(), 0);
  // Exactly one emission means the present runtime was reported and nothing else was started.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].detail, "Installed · Temurin 21");
  expectJavaRuns();  // not replaced by the payload's fake
}

TEST_F(RuntimeInstall, BrokenRuntimeIsWipedAndInstalledAgain) {
  // A java binary with no lib/jvm.cfg is what counts as broken.
  writeFile(root / "jre/bin/java", "not java", 0755);  // no lib/jvm.cfg: broken
  writeFile(root / "jre/stale-file", "from the broken install");
  Status done = ensure(provision());
  ASSERT_TRUE(done.ok()) << done.message();
  expectJavaRuns();
  // The stale file is gone, which shows the whole jre directory was wiped rather than extracted
  // over.
  EXPECT_FALSE(std::filesystem::exists(root / "jre/stale-file"));
  EXPECT_NE(log().find("JRE looks broken — wiping for re-install"), std::string::npos);
  EXPECT_TRUE(sawDetail("Removing corrupted install…"));
}

TEST_F(RuntimeInstall, OfflineFirstStartSeedsFromThePayloadWithoutARequest) {
  // Any download attempt is dropped before headers. A request would show up in requests(), which
  // must stay 0.
  emulator.fault({{"path", kArchivePath}, {"drop", "before-headers"}, {"times", 0}});
  Status done = ensure(provision(fakePayload()));
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_EQ(requests(), 0);
  // The seeded binary is the payload's exact bytes, not a download.
  EXPECT_EQ(readFile(javaBin), "#!/bin/sh\necho payload java\n");
  EXPECT_TRUE(std::filesystem::is_symlink(root / "jre/bin/cfg-link"));
  // A seeded install reports "Installed from package" instead of the download wording.
  EXPECT_EQ(seen.back().detail, "Installed from package · Temurin 21");
  EXPECT_NE(log().find("seeded signed-package Java runtime"), std::string::npos);
}

TEST_F(RuntimeInstall, OfflineFirstStartWithoutPayloadFailsWithTheDownloadError) {
  emulator.fault({{"path", kArchivePath}, {"drop", "before-headers"}, {"times", 0}});
  Status done = ensure(provision());
  ASSERT_FALSE(done.ok());
  // A download failure reaches the caller with a "download: " prefix.
  EXPECT_TRUE(done.message().starts_with("download: ")) << done.message();
  // A failed first install leaves no jre directory behind.
  EXPECT_FALSE(std::filesystem::exists(root / "jre"));
}

TEST_F(RuntimeInstall, IncompletePayloadIsLoggedAndTheDownloadFollows) {
  // An empty java file with no jvm.cfg is incomplete. The seed failure is logged, and exactly one
  // download follows.
  writeFile(dir / "package/payload/jre/bin/java", "", 0755);
  Status done = ensure(provision(dir / "package/payload"));
  ASSERT_TRUE(done.ok()) << done.message();
  EXPECT_NE(log().find("bundled JRE seed failed: bundled Java runtime is incomplete"), std::string::npos) << log();
  EXPECT_EQ(requests(), 1);
  expectJavaRuns();
}

TEST_F(RuntimeInstall, AnArchiveThatIsNotTheExpectedOneNeverGetsInstalled) {
  // fault is null when no emulator fault is needed. maxBytes defaults to the build's limit.
  // requests is how many hits the archive path may see: 0 when the install refuses before
  // downloading.
  struct Case {
    const char* what;
    Json fault;
    std::string sha256;
    std::string error;
    int requests;
    int64_t maxBytes = build::kJreMaxBytes;
  };
  // The cases cover a body altered in transit, an empty digest (refused with no request), a digest
  // of 64 'b' characters that cannot match, a 1000-byte limit below the real archive, and a 64 MiB
  // body against a 1 MiB limit.
  const std::vector<Case> cases = {
      {"tampered on the way",
       {{"path", kArchivePath}, {"tamper", true}},
       build::kJreSha256LinuxX64,
       "downloaded artifact SHA-256 mismatch",
       1},
      {"the build names no digest", nullptr, "", "no expected SHA-256 for jre-linux-x64.zip", 0},
      {"the build names another digest", nullptr, std::string(64, 'b'), "downloaded artifact SHA-256 mismatch", 1},
      {"larger than the limit", nullptr, build::kJreSha256LinuxX64, "download exceeds its limit of 1000 bytes", 1,
       1000},
      {"oversized on the way",
       {{"path", kArchivePath}, {"oversized", 64 * 1024 * 1024}},
       build::kJreSha256LinuxX64,
       "download exceeds its limit of 1048576 bytes",
       1,
       1024 * 1024},
  };
  for (const Case& c : cases) {
    // Each case starts from a reset emulator, so faults and request counts don't carry over.
    emulator.reset();
    if (!c.fault.is_null()) emulator.fault(c.fault);
    // Copies the real archive description, then overrides only the digest and the limit for this
    // case.
    RuntimeArchive archive = *jreArchive("linux", "amd64");
    archive.sha256 = c.sha256;
    archive.maxBytes = c.maxBytes;
    // The empty first member means no payload, so every case goes down the download path.
    Status done = ensure({{}, archive});
    ASSERT_FALSE(done.ok()) << c.what;
    EXPECT_EQ(done.message(), c.error) << c.what;
    EXPECT_EQ(requests(), c.requests) << c.what;
    EXPECT_FALSE(std::filesystem::exists(root / "jre")) << c.what;
    // Even an archive that was fully downloaded and then rejected must be deleted.
    EXPECT_FALSE(std::filesystem::exists(root / "jre-linux-x64.zip")) << c.what << ": a bad archive is removed";
  }
}

TEST_F(RuntimeInstall, LeftoversOfAnInterruptedInstallAreNotTakenForTheRuntime) {
  // Sorts before the archive's own top directory.
  writeFile(root / "jdk-1.0.0-jre/bin/java", "half an old runtime", 0755);
  Status done = ensure(provision());
  ASSERT_TRUE(done.ok()) << done.message();
  expectJavaRuns();
  EXPECT_FALSE(std::filesystem::exists(root / "jdk-1.0.0-jre"));
}

TEST_F(RuntimeInstall, CleanUpBesideARunningInstallLeavesItsArchiveAlone) {
  // A slow download: the archive sits in the install root for a few seconds.
  emulator.fault({{"path", kArchivePath}, {"slow", {{"chunks", 8}, {"chunkDelayMs", 300}}}});
  // The stale file is the one thing the cleanup should remove.
  writeFile(root / "launcher.log.tmp", "stale");
  // Starts as an error, so a thread that never assigned a result still fails the test.
  Status installed = Error("not run");
  // The lambda captures by reference. The join below must come before the locals and fixture go
  // away.
  std::thread install([&] { installed = ensure(provision()); });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls every 20 ms for up to 20 s until the download has created its archive in the root.
  while (!std::filesystem::exists(root / "jre-linux-x64.zip") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(std::filesystem::exists(root / "jre-linux-x64.zip")) << "the download never started";
  // Runs while the download is still writing. It must skip the in-progress archive yet still count
  // the stale file.
  int removed = cleanupInstallDir(root, nullptr);
  EXPECT_TRUE(std::filesystem::exists(root / "jre-linux-x64.zip"));
  install.join();
  // Exactly one removal: launcher.log.tmp, never the install's archive.
  EXPECT_EQ(removed, 1) << "only the stale file is targeted";
  EXPECT_FALSE(std::filesystem::exists(root / "launcher.log.tmp"));
  ASSERT_TRUE(installed.ok()) << installed.message();
  expectJavaRuns();
}

}  // namespace
}  // namespace talvo::install
