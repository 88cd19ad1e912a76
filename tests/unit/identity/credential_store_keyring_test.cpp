// The credential store against a real Secret Service. Needs a session bus
// with an unlocked keyring, so it runs only when TALVO_KEYRING_TEST=1, e.g.
// inside `dbus-run-session` after `printf pass | gnome-keyring-daemon
// --unlock --components=secrets`.
// It uses items of its own (a per-process account), never the launcher's.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "base/process.h"
#include "identity/credential_store.h"

namespace talvo {
namespace {

class KeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* enabled = ::getenv("TALVO_KEYRING_TEST");
    if (enabled == nullptr || std::string(enabled) != "1") {
      GTEST_SKIP() << "needs a running Secret Service; set TALVO_KEYRING_TEST=1 inside a session with an "
                      "unlocked keyring";
    }
  }
  // Both results are ignored because a test may already have removed an item. Deleting a missing
  // item succeeds anyway.
  void TearDown() override {
    (void)tokenItem.Delete();
    (void)pairItem.Delete();
  }

  // The process id in the account name keeps concurrent runs apart and away from the "launcher"
  // account.
  const std::string account = "keyring-test-" + std::to_string(::getpid());
  LinuxSecretServiceTokenStore tokenItem{account, "Talvo keyring test", validatedLauncherToken};
  // pairItem uses the other validator, the one for short one-line secrets, so each item is checked
  // by the rule of its own kind.
  LinuxSecretServiceTokenStore pairItem{account + "-pair", "Talvo keyring test pair", validatedSpotifyAuthorization};
};

TEST_F(KeyringTest, SaveLoadReplaceAndDelete) {
  // An item that was never saved loads as an empty string, not as an error.
  auto empty = tokenItem.Load();
  ASSERT_TRUE(empty.ok()) << empty.message();
  EXPECT_EQ(*empty, "");

  const std::string first(40, 'f'), second = "second-" + std::string(40, 's');
  ASSERT_TRUE(tokenItem.Save(first).ok());
  auto loaded = tokenItem.Load();
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ(*loaded, first);

  Status replaced = tokenItem.Save(second);
  ASSERT_TRUE(replaced.ok()) << replaced.message();
  EXPECT_EQ(tokenItem.Load().value(), second);

  Status deleted = tokenItem.Delete();
  ASSERT_TRUE(deleted.ok()) << deleted.message();
  EXPECT_EQ(tokenItem.Load().value(), "");
  // Deleting twice succeeds both times, so Delete can be repeated.
  Status again = tokenItem.Delete();
  EXPECT_TRUE(again.ok()) << "deleting a missing item succeeds: " << (again.ok() ? "" : again.message());
}

TEST_F(KeyringTest, ItemsOfDifferentAccountsAreSeparate) {
  const std::string token(40, 't');
  const std::string pair = R"({"access_token":"a","refresh_token":"r"})";
  ASSERT_TRUE(tokenItem.Save(token).ok());
  ASSERT_TRUE(pairItem.Save(pair).ok());
  ASSERT_TRUE(tokenItem.Delete().ok());
  EXPECT_EQ(tokenItem.Load().value(), "");
  EXPECT_EQ(pairItem.Load().value(), pair);
}

// Storing through secret-tool directly bypasses Save, which would refuse the line feed. This shows
// that Load drops a trailing line feed before the token check.
TEST_F(KeyringTest, StoredValueWithTrailingLineFeedLoadsWithoutIt) {
  const std::string token(40, 'n');
  ProcessRequest store;
  store.argv = {"secret-tool", "store", "--label=Talvo keyring test", "service", kSecretServiceAttribute,
                "account",     account};
  store.stdinBytes = token + "\n";
  auto outcome = runProcess(store);
  ASSERT_TRUE(outcome.ok()) << outcome.message();
  ASSERT_EQ(outcome->exitStatus, 0) << outcome->stderrBytes;

  auto loaded = tokenItem.Load();
  ASSERT_TRUE(loaded.ok()) << loaded.message();
  EXPECT_EQ(*loaded, token);
}

}  // namespace
}  // namespace talvo
