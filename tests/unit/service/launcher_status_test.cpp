// The dashboard's status line and the update status, with the fetches
// replaced by fakes.
#include "service/launcher_status.h"

#include <gtest/gtest.h>

namespace talvo::service {
namespace {

// An empty optional makes the matching fetch fail with a fixed error. Both fetches and the third
// callback are counted.
struct FakeSource {
  std::optional<LauncherPayloadFull> full;
  std::optional<launcherPayload> strict;
  int fullCalls = 0, strictCalls = 0, resets = 0;

  LauncherDocumentSource source() {
    return LauncherDocumentSource{
        [this]() -> Result<LauncherPayloadFull> {
          ++fullCalls;
          if (!full) return Error("Empty reply from server");
          return *full;
        },
        [this]() -> Result<launcherPayload> {
          ++strictCalls;
          if (!strict) return Error("launcher API redirects are not permitted");
          return *strict;
        },
        [this] { ++resets; },
    };
  }
};

// The full document used by the status tests: client record, next launcher release, maintenance
// on, message and motd.
const LauncherPayloadFull kDocument{{"2.0.1", "https://c", "ab", 123, "https://m", "https://s"},
                                    {"9.99", "https://l.deb", "cd", 456},
                                    true,
                                    "Down for a patch",
                                    "Hello"};
// The reduced record carries the same launcher_next, maintenance flag and message as kDocument.
const launcherPayload kReduced{{"9.99", "https://l.deb", "cd", 456}, true, "Down for a patch"};

TEST(GetLauncherStatus, FromThePlainFetch) {
  FakeSource fake{kDocument, kReduced};
  LauncherStatus status = getLauncherStatus(fake.source());
  // Version 3.10 and the Android link are the launcher's own, not the document's. The client
  // version and size come from the client record, and needs_update stays false.
  EXPECT_EQ(status, (LauncherStatus{"3.10", false, true, "Down for a patch", "Hello",
                                    "https://api.talvo.test/Talvo.apk", "2.0.1", 123}));
  // The plain fetch succeeded, so the strict one is never called.
  EXPECT_EQ(fake.strictCalls, 0);
}

TEST(GetLauncherStatus, FallsBackToTheStrictFetch) {
  FakeSource fake{std::nullopt, kReduced};
  LauncherStatus status = getLauncherStatus(fake.source());
  // When the plain fetch fails, the strict one supplies maintenance and its message. motd and the
  // client fields stay empty because the reduced record has none.
  EXPECT_EQ(status,
            (LauncherStatus{"3.10", false, true, "Down for a patch", "", "https://api.talvo.test/Talvo.apk", "", 0}));
}

TEST(GetLauncherStatus, WithoutServicesKeepsVersionAndAndroidLink) {
  FakeSource fake;
  LauncherStatus status = getLauncherStatus(fake.source());
  EXPECT_EQ(status, (LauncherStatus{"3.10", false, false, "", "", "https://api.talvo.test/Talvo.apk", "", 0}));
  // With both fetches failing, each is tried exactly once, and only the built-in version and link
  // remain.
  EXPECT_EQ(fake.fullCalls, 1);
  EXPECT_EQ(fake.strictCalls, 1);
}

TEST(CheckForUpdate, ReportsTheServerReleaseButNeverNeedsUpdate) {
  FakeSource fake{std::nullopt, kReduced};
  Result<UpdateStatus> update = checkForUpdate(fake.source());
  ASSERT_TRUE(update.ok()) << update.message();
  // The server version and the download come from launcher_next. needs_update stays false even
  // though 9.99 is newer than 3.10.
  EXPECT_EQ(*update, (UpdateStatus{"3.10", "9.99", false, true, "Down for a patch", "https://l.deb", 456}));
  // A successful check calls the third callback exactly once.
  EXPECT_EQ(fake.resets, 1);
  EXPECT_EQ(fake.fullCalls, 0) << "only the strict fetch decides";
}

TEST(CheckForUpdate, FailureIsReportedAndNothingIsDeleted) {
  FakeSource fake{kDocument, std::nullopt};
  Result<UpdateStatus> update = checkForUpdate(fake.source());
  ASSERT_FALSE(update.ok());
  // The strict fetch's error is returned unchanged, and the third callback is not called.
  EXPECT_EQ(update.message(), "launcher API redirects are not permitted");
  EXPECT_EQ(fake.resets, 0);
}

TEST(PerformSelfUpdate, AlwaysRefuses) {
  Status status = PerformSelfUpdate();
  ASSERT_FALSE(status.ok());
  // Self-update is refused every time with a fixed message.
  EXPECT_EQ(status.message(), "launcher updates for this platform arrive with the signed native package");
}

}  // namespace
}  // namespace talvo::service
