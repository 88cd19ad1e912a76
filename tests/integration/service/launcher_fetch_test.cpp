// The launcher document fetched from the services emulator: the strict and
// the plain fetch, the dashboard status and the update status.
#include "service/launcher_fetch.h"

#include <gtest/gtest.h>

#include "service/launcher_status.h"
#include "service/request_headers.h"
#include "tests/integration/service/emulator_control.h"
#include "tests/integration/service/error_text.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::service {
namespace {

using std::chrono::milliseconds;
using LauncherFetch = testing::EmulatorTest;

// Tests fetchLauncherAPI, GetLauncherStatus and CheckForUpdate against the emulator, through the
// LauncherFetch alias of EmulatorTest, so each test starts from a reset emulator. A test first
// queues faults or merges values into the served launcher document, then checks the result and the
// emulator's recorded requests. kOffline is the status expected when the document can't be fetched
// at all. Version "3.10" and the APK URL are still filled in. Maintenance is false, the text
// fields and client version are empty, and the size is 0.
const LauncherStatus kOffline{"3.10", false, false, "", "", "https://api.talvo.test/Talvo.apk", "", 0};

TEST_F(LauncherFetch, StrictFetchSendsOnlyItsOwnHeaders) {
  // The identity source is set only around the call and cleared right after, so other tests don't
  // inherit it. Even with an identity available, the strict fetch must send no install or device
  // headers.
  setIdentitySource([] { return InstallationIdentity{"uuid-9", "hash-9"}; });
  Result<launcherPayload> payload = fetchLauncherAPI();
  setIdentitySource(nullptr);
  ASSERT_TRUE(payload.ok()) << payload.message();
  EXPECT_EQ(payload->LauncherNext.Version, "3.10");
  Json recorded = emulator.requests();
  ASSERT_EQ(recorded.size(), 1u);
  Json headers = recorded[0]["headers"];
  EXPECT_EQ(headers["user-agent"], "Talvo-Launcher-Next/3.10");
  EXPECT_EQ(headers["accept"], "application/json");
  EXPECT_EQ(headers["x-talvo-client-release"], "1");
  EXPECT_FALSE(headers.contains("x-install-uuid"));
  EXPECT_FALSE(headers.contains("x-device-hash"));
  EXPECT_FALSE(headers.contains("authorization"));
}

TEST_F(LauncherFetch, RedirectIsRefusedByTheStrictFetchOnly) {
  Json redirect = {{"method", "GET"}, {"path", "/api/launcher"}, {"redirect", "/api/launcher?moved=1"}};
  // A redirect on GET /api/launcher; the strict path behind CheckForUpdate refuses it with this
  // exact message.
  emulator.fault(redirect);
  Result<UpdateStatus> update = CheckForUpdate();
  ASSERT_FALSE(update.ok());
  EXPECT_EQ(update.message(), "launcher API redirects are not permitted");

  // Queued again for the second fetch.
  emulator.fault(redirect);
  LauncherStatus status = GetLauncherStatus();
  EXPECT_FALSE(status.MOTD.empty()) << "the plain fetch follows the redirect and reads the whole document";
  Json recorded = emulator.requests();
  // The last two recorded requests are the plain fetch's original path and its redirect target,
  // showing the redirect was followed.
  ASSERT_EQ(recorded.size(), 4u);
  EXPECT_EQ(recorded[2]["path"], "/api/launcher");
  EXPECT_EQ(recorded[3]["path"], "/api/launcher?moved=1");
}

TEST_F(LauncherFetch, ErrorStatusTexts) {
  emulator.fault({{"path", "/api/launcher"}, {"status", 503}, {"body", {{"error", "down"}}}});
  Result<launcherPayload> down = fetchLauncherAPI();
  ASSERT_FALSE(down.ok());
  EXPECT_EQ(down.message(), "api status 503");

  // When the error body is cut off, the transfer error is appended after "api status 503: ".
  emulator.fault({{"path", "/api/launcher"}, {"status", 503}, {"body", {{"error", "down"}}}, {"truncate", true}});
  Result<launcherPayload> cut = fetchLauncherAPI();
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.message().rfind("api status 503: transfer closed", 0), 0u) << cut.message();

  // One byte over kMiB trips the 1048576-byte body limit.
  emulator.fault({{"path", "/api/launcher"}, {"oversized", kMiB + 1}});
  Result<launcherPayload> big = fetchLauncherAPI();
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.message(), "response body exceeds 1048576 bytes");
}

TEST_F(LauncherFetch, StrictFetchDeadline) {
  emulator.fault({{"path", "/api/launcher"}, {"slow", {{"delayMs", 3000}}}});
  // A 300 ms deadline against a 3000 ms delay must fail with time-out wording.
  Result<launcherPayload> slow = fetchLauncherAPI(milliseconds(300));
  ASSERT_FALSE(slow.ok());
  EXPECT_TRUE(testing::mentionsTimeOut(slow.message())) << slow.message();
}

TEST_F(LauncherFetch, UnreachableServicesStillGiveTheVersion) {
  // Every request to the document is dropped. The status still equals kOffline, and the update
  // error stays on one line.
  emulator.fault({{"path", "/api/launcher"}, {"drop", "before-headers"}, {"times", 0}});
  EXPECT_EQ(GetLauncherStatus(), kOffline);
  Result<UpdateStatus> update = CheckForUpdate();
  ASSERT_FALSE(update.ok());
  EXPECT_TRUE(testing::isOneLine(update.message())) << update.message();
}

TEST_F(LauncherFetch, StatusFromTheWholeDocument) {
  // Merged into the served document. Maintenance, its message, the motd and the client version and
  // size all show up in the status below.
  emulator.launcherDocument({{"client", {{"version", "2.4.0"}, {"size", 5000}}},
                             {"maintenance", true},
                             {"maintenance_message", "Patching"},
                             {"motd", "Hello"}});
  EXPECT_EQ(GetLauncherStatus(), (LauncherStatus{"3.10", false, true, "Patching", "Hello",
                                                 "https://api.talvo.test/Talvo.apk", "2.4.0", 5000}));
}

TEST_F(LauncherFetch, StatusFromTheStrictFetchWhenThePlainOneFails) {
  // The plain fetch gets a 500. The status still carries the maintenance fields but no motd or
  // client, per the test's name the values from the strict fetch.
  emulator.fault({{"path", "/api/launcher"}, {"status", 500}});
  emulator.launcherDocument({{"maintenance", true}, {"maintenance_message", "Patching"}});
  EXPECT_EQ(GetLauncherStatus(),
            (LauncherStatus{"3.10", false, true, "Patching", "", "https://api.talvo.test/Talvo.apk", "", 0}));
}

TEST_F(LauncherFetch, UpdateStatusNeverAsksForAnUpdate) {
  testing::TempHome home;
  // Pre-writes an attempts file in the temp home so its fate after CheckForUpdate can be checked.
  testing::writeFile(home.root() / "launcher-next-update-attempts.json", "{\"attempts\":3}");
  emulator.launcherDocument(
      {{"launcher_next",
        {{"version", "9.99"}, {"url", "https://api.talvo.test/l.deb"}, {"sha256", "ab"}, {"size", 77}}},
       {"maintenance", false}});
  Result<UpdateStatus> update = CheckForUpdate();
  ASSERT_TRUE(update.ok()) << update.message();
  // Version 9.99 is reported with its URL and size 77. The sha256 given in the document does not
  // appear among the compared fields.
  EXPECT_EQ(*update, (UpdateStatus{"3.10", "9.99", false, false, "", "https://api.talvo.test/l.deb", 77}));
  // After the status check the attempts file no longer exists.
  EXPECT_FALSE(std::filesystem::exists(home.root() / "launcher-next-update-attempts.json"));
}

}  // namespace
}  // namespace talvo::service
