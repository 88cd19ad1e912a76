/*
 * Tests ConfigStore's load and save against a temporary home and two FakeTokenStore credential
 * items, one for the sign-in token and one for the Spotify pair. loadConfig reads config.json,
 * moves any secret found there into its item and rewrites the file without it. Saves write the
 * file and call an item only when its secret changed from what the store last knew. Each fake
 * records its calls, so tests compare exact call lists, and log() reads the launcher log to check
 * which failures are reported.
 */
#include "app/config/config_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "app/config/launcher_log.h"
#include "base/json.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/temp_home.h"

namespace talvo {
namespace {

namespace fs = std::filesystem;
using testing::FakeTokenStore;
using testing::readFile;
using testing::TempHome;
using testing::writeFile;

// Long single-letter tokens of different lengths let a test search the file text for them without
// false matches.
const std::string kToken(40, 't');
const std::string kOtherToken(48, 'o');
// The Spotify item holds both tokens as one JSON object with access first.
const std::string kSpotifyPair = R"({"access_token":"acc","refresh_token":"ref"})";

// Members are built in order, so the home and both items exist before the store that refers to
// them, and the store is destroyed first.
struct Fixture {
  TempHome home;
  FakeTokenStore tokenItem;
  FakeTokenStore spotifyItem;
  ConfigStore store{tokenItem, spotifyItem};

  void writeConfig(const Json& file) { writeFile(configPath(), file.dump()); }
  Json fileJson() const { return Json::parse(readFile(configPath()).value()); }
  std::string log() const { return readFile(logPath()).value_or(""); }
};

// With no file, the result is the defaults plus the secrets read from the items. Each item is
// loaded exactly once, and nothing is written.
TEST(ConfigStoreLoad, NoFileGivesDefaultsWithStoredSecretsAndWritesNothing) {
  Fixture f;
  f.tokenItem.stored = kToken;
  f.spotifyItem.stored = kSpotifyPair;

  LauncherConfig got = f.store.loadConfig();

  LauncherConfig want;
  want.Token = kToken;
  want.SpotifyAccessToken = "acc";
  want.SpotifyRefreshToken = "ref";
  EXPECT_EQ(got, want);
  EXPECT_EQ(f.store.current(), want);
  EXPECT_FALSE(fs::exists(configPath()));
  EXPECT_EQ(f.tokenItem.calls, std::vector<std::string>{"load"});
  EXPECT_EQ(f.spotifyItem.calls, std::vector<std::string>{"load"});
}

TEST(ConfigStoreLoad, FirstRunWritesFileWithNewInstallUUIDOnce) {
  Fixture f;
  f.store.loadConfig();
  std::string uuid = f.store.ensureInstallUUID();
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(f.fileJson()["install_uuid"], uuid);

  struct stat st {};
  ASSERT_EQ(::stat(configPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // The install root is created owner-only, 0700, as well as the file itself.
  ASSERT_EQ(::stat(f.home.root().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  size_t calls = f.tokenItem.calls.size();
  EXPECT_EQ(f.store.ensureInstallUUID(), uuid);
  EXPECT_EQ(f.tokenItem.calls.size(), calls) << "a second call must not save again";
}

TEST(ConfigStoreLoad, DamagedFileKeepsDefaultsAndIsReplacedAtNextSave) {
  Fixture f;
  // The damaged file still holds a username, yet load must keep the default rather than read part
  // of it.
  writeFile(configPath(), "{\"username\": \"ada\", garbage");
  f.tokenItem.stored = kToken;
  LauncherConfig got = f.store.loadConfig();
  LauncherConfig want;
  want.Token = kToken;
  EXPECT_EQ(got, want);
  EXPECT_EQ(readFile(configPath()), "{\"username\": \"ada\", garbage") << "load alone must not rewrite";

  // The next save replaces the damaged file with a valid one that carries the new install ID.
  f.store.ensureInstallUUID();
  EXPECT_FALSE(f.fileJson()["install_uuid"].get<std::string>().empty());
}

TEST(ConfigStoreLoad, WrongTypedKeyKeepsItsDefaultOnly) {
  Fixture f;
  // Only the key with the wrong type falls back. heap_max_mb and username are still read.
  f.writeConfig({{"heap_min_mb", "big"}, {"heap_max_mb", 3072}, {"username", "ada"}});
  LauncherConfig got = f.store.loadConfig();
  EXPECT_EQ(got.HeapMinMB, 0);
  // A stored 0 makes HeapMin() give 1024, so 0 acts as "unset".
  EXPECT_EQ(got.HeapMin(), 1024);
  EXPECT_EQ(got.HeapMaxMB, 3072);
  EXPECT_EQ(got.Username, "ada");
}

TEST(ConfigStoreLoad, RememberMeOffDeletesCredentialAndSaveBlanksUsername) {
  Fixture f;
  f.tokenItem.stored = kToken;
  f.writeConfig({{"remember_me", false}, {"username", "ada"}});

  // With remember_me off, the stored token is deleted without being loaded. Token comes back
  // empty, while the username stays in memory.
  LauncherConfig got = f.store.loadConfig();

  EXPECT_EQ(got.Token, "");
  EXPECT_EQ(got.Username, "ada");
  EXPECT_FALSE(f.tokenItem.stored.has_value());
  EXPECT_EQ(f.tokenItem.calls, std::vector<std::string>{"delete"});

  f.store.saveCurrent();
  EXPECT_EQ(f.fileJson()["username"], "");
  EXPECT_EQ(f.fileJson()["remember_me"], false);
  EXPECT_EQ(f.store.current().Username, "ada") << "only the written copy is blanked";
}

TEST(ConfigStoreLoad, TokenInFileMovesToCredentialStoreAndLeavesFile) {
  Fixture f;
  f.tokenItem.stored = kOtherToken;
  f.spotifyItem.stored = kSpotifyPair;
  f.writeConfig({{"token", kToken}, {"remember_me", true}, {"username", "ada"}});

  // The file's token overwrites the item's older kOtherToken, and the file is rewritten without
  // the token key.
  LauncherConfig got = f.store.loadConfig();

  EXPECT_EQ(got.Token, kToken);
  EXPECT_EQ(f.tokenItem.stored, kToken);
  Json file = f.fileJson();
  EXPECT_FALSE(file.contains("token"));
  EXPECT_EQ(file["username"], "ada");
  EXPECT_EQ(readFile(configPath())->find(kToken), std::string::npos);
  // The rewrite must not wipe the Spotify item, which only the store held.
  EXPECT_EQ(f.spotifyItem.stored, kSpotifyPair);
  EXPECT_EQ(got.SpotifyRefreshToken, "ref");
  EXPECT_EQ(f.log(), "");
}

TEST(ConfigStoreLoad, FailedTokenMigrationIsLoggedAndFileStillLosesToken) {
  Fixture f;
  f.tokenItem.failSave = "keyring locked";
  f.writeConfig({{"token", kToken}});

  // The failed save is logged, but the token still serves this run and the file is still rewritten
  // without it.
  LauncherConfig got = f.store.loadConfig();

  EXPECT_EQ(got.Token, kToken) << "the token still serves this run";
  EXPECT_NE(f.log().find(" secure launcher authorization migration unavailable: keyring locked\n"), std::string::npos)
      << f.log();
  EXPECT_FALSE(f.fileJson().contains("token"));
}

TEST(ConfigStoreLoad, TokenInFileWithRememberMeOffIsDiscarded) {
  Fixture f;
  // With remember_me off, the token from the file is neither kept nor saved to the item, yet it is
  // removed from the file.
  f.writeConfig({{"token", kToken}, {"remember_me", false}});
  LauncherConfig got = f.store.loadConfig();
  EXPECT_EQ(got.Token, "");
  EXPECT_FALSE(f.tokenItem.stored.has_value());
  EXPECT_EQ(readFile(configPath())->find(kToken), std::string::npos);
}

TEST(ConfigStoreLoad, SpotifyTokensInFileMoveToTheirOwnItem) {
  Fixture f;
  f.tokenItem.stored = kToken;
  f.writeConfig(
      {{"spotify_refresh_token", "old-refresh"}, {"spotify_expires_at", 1234}, {"spotify_display_name", "Ada"}});

  // Only the Spotify secrets move into the item, with an empty access token beside the refresh
  // token. Expiry and display name stay in the file, and the sign-in item is not touched.
  LauncherConfig got = f.store.loadConfig();

  EXPECT_EQ(got.SpotifyRefreshToken, "old-refresh");
  EXPECT_EQ(got.SpotifyAccessToken, "");
  ASSERT_TRUE(f.spotifyItem.stored.has_value());
  Json secret = Json::parse(*f.spotifyItem.stored);
  EXPECT_EQ(secret, (Json{{"access_token", ""}, {"refresh_token", "old-refresh"}}));
  Json file = f.fileJson();
  EXPECT_FALSE(file.contains("spotify_refresh_token"));
  EXPECT_FALSE(file.contains("spotify_access_token"));
  EXPECT_EQ(file["spotify_expires_at"], 1234);
  EXPECT_EQ(file["spotify_display_name"], "Ada");
  EXPECT_EQ(f.tokenItem.stored, kToken) << "the sign-in item is untouched";
  EXPECT_EQ(got.Token, kToken);
}

TEST(ConfigStoreLoad, CredentialLoadFailuresGiveEmptySecretsSilently) {
  struct Case {
    const char* name;
    std::optional<std::string> spotifyStored;
    bool failLoads;
  };
  // Three ways of reading nothing usable: a failed load, a secret that is not JSON, and a secret
  // whose access_token is a number. Each must give empty secrets with no log line, while the
  // file's username is still read.
  const Case cases[] = {
      {"load fails", kSpotifyPair, true},
      {"spotify secret not JSON", std::string("acc ref"), false},
      {"spotify secret wrong shape", std::string(R"({"access_token":1})"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.writeConfig({{"username", "ada"}});
    f.spotifyItem.stored = c.spotifyStored;
    if (c.failLoads) f.tokenItem.failLoad = f.spotifyItem.failLoad = "no bus";
    LauncherConfig got = f.store.loadConfig();
    EXPECT_EQ(got.Token, "");
    EXPECT_EQ(got.SpotifyAccessToken, "");
    EXPECT_EQ(got.SpotifyRefreshToken, "");
    EXPECT_EQ(got.Username, "ada");
    EXPECT_EQ(f.log(), "");
  }
}

// A credential item whose first call waits, for a bounded time, until the
// other item's first call has begun: it tells whether the two items were
// handled at the same time or one after the other.
class MeetingTokenStore : public FakeTokenStore {
 public:
  // The other item, whose arrival this one waits for.
  MeetingTokenStore* partner = nullptr;
  std::promise<void> arrived;
  // Shared so the partner can wait on it while this item keeps its promise.
  std::shared_future<void> arrival = arrived.get_future().share();
  // True once this item's first call saw the partner's first call begin within five seconds.
  bool met = false;

  Status Delete() override {
    meet();
    return FakeTokenStore::Delete();
  }
  Result<std::string> Load() override {
    meet();
    return FakeTokenStore::Load();
  }
  Status Save(const std::string& secret) override {
    meet();
    return FakeTokenStore::Save(secret);
  }

 private:
  bool first_ = true;
  void meet() {
    // exchange returns the old flag and clears it, so only the first call meets. Later calls go
    // straight through.
    if (!std::exchange(first_, false)) return;
    arrived.set_value();
    // If the items ran one after the other, the first one's wait would time out after five seconds
    // with its partner not yet started, leaving met false.
    met = partner->arrival.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  }
};

// Each credential item costs a run of the Secret Service tool; at start-up
// the two items are handled at once, whatever the file asks of them, and
// the result is the same as one after the other.
TEST(ConfigStoreLoad, BothCredentialItemsAreHandledAtTheSameTime) {
  struct Case {
    const char* name;
    std::optional<Json> file;
    std::vector<std::string> tokenCalls, spotifyCalls;
    std::string token, refresh;
  };
  // A lookup of both items, a migration into both, and a delete beside a lookup. Each shows the
  // exact calls and the resulting secrets.
  const Case cases[] = {
      {"no file: two lookups", std::nullopt, {"load"}, {"load"}, kToken, "ref"},
      {"old file: two migrations",
       Json{{"token", kOtherToken}, {"spotify_refresh_token", "old-refresh"}},
       {"save:" + kOtherToken},
       {"save:" + Json{{"access_token", ""}, {"refresh_token", "old-refresh"}}.dump()},
       kOtherToken,
       "old-refresh"},
      {"remember-me off: a delete and a lookup", Json{{"remember_me", false}}, {"delete"}, {"load"}, "", "ref"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    MeetingTokenStore tokenItem, spotifyItem;
    tokenItem.partner = &spotifyItem;
    spotifyItem.partner = &tokenItem;
    tokenItem.stored = kToken;
    spotifyItem.stored = kSpotifyPair;
    if (c.file) writeFile(configPath(), c.file->dump());
    ConfigStore store{tokenItem, spotifyItem};

    LauncherConfig got = store.loadConfig();

    EXPECT_TRUE(tokenItem.met && spotifyItem.met) << "the items were handled one after the other";
    EXPECT_EQ(tokenItem.calls, c.tokenCalls);
    EXPECT_EQ(spotifyItem.calls, c.spotifyCalls);
    EXPECT_EQ(got.Token, c.token);
    EXPECT_EQ(got.SpotifyRefreshToken, c.refresh);
    EXPECT_EQ(store.current(), got);
  }
}

TEST(ConfigStoreLoad, LegacyFlagsOffAndShortcutsOffSurviveARestart) {
  Fixture f;
  // Both *_set markers with no values saved load as switched off.
  f.writeConfig({{"animations_set", true}, {"keyboard_shortcuts_set", true}});
  LauncherConfig got = f.store.loadConfig();
  EXPECT_FALSE(got.Animations);
  EXPECT_FALSE(got.KeyboardShortcuts);

  f.store.update([](LauncherConfig& c) { c.Animations = true; });
  f.store.saveCurrent();
  // After a save, keyboard_shortcuts is written explicitly as false, so the restarted store below
  // reads it off again while Animations stays on.
  EXPECT_EQ(f.fileJson()["keyboard_shortcuts"], false);

  FakeTokenStore tokenItem, spotifyItem;
  ConfigStore restarted(tokenItem, spotifyItem);
  LauncherConfig again = restarted.loadConfig();
  EXPECT_FALSE(again.KeyboardShortcuts);
  EXPECT_TRUE(again.Animations);
}

TEST(ConfigStoreSave, CredentialItemsFollowRememberMeTokenAndSpotifyPair) {
  struct Case {
    const char* name;
    bool rememberMe;
    std::string token, access, refresh;
    std::vector<std::string> tokenCalls, spotifyCalls;
  };
  // The saved pair lists access_token before refresh_token, matching the text the fake records.
  const std::string pairSave = "save:" + std::string(R"({"access_token":"a","refresh_token":"r"})");
  // "not remembered" deletes the sign-in item even though a token exists, while the Spotify pair
  // is still saved. A refresh token alone still saves the pair with an empty access token.
  const std::vector<Case> cases = {
      {"signed in, remembered", true, kToken, "a", "r", {"save:" + kToken}, {pairSave}},
      // A store that never loaded anything knows of no item to remove.
      {"signed out", true, "", "", "", {}, {}},
      {"not remembered", false, kToken, "a", "r", {"delete"}, {pairSave}},
      {"only refresh token",
       true,
       "",
       "",
       "r",
       {},
       {"save:" + std::string(R"({"access_token":"","refresh_token":"r"})")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    LauncherConfig config;
    config.RememberMe = c.rememberMe;
    config.Token = c.token;
    config.SpotifyAccessToken = c.access;
    config.SpotifyRefreshToken = c.refresh;
    f.store.saveConfig(config);
    EXPECT_EQ(f.tokenItem.calls, c.tokenCalls);
    EXPECT_EQ(f.spotifyItem.calls, c.spotifyCalls);
    std::string file = readFile(configPath()).value();
    // Whatever the case, the file never holds the token or an access_token key.
    EXPECT_EQ(file.find(kToken), std::string::npos);
    EXPECT_EQ(file.find("access_token"), std::string::npos);
    EXPECT_EQ(f.log(), "");
  }
}

TEST(ConfigStoreSave, FailuresAreLoggedWithTheirOwnTexts) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> breakIt;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"token store", [](Fixture& f) { f.tokenItem.failSave = "keyring locked"; },
       "secure launcher authorization save unavailable: keyring locked"},
      {"spotify store", [](Fixture& f) { f.spotifyItem.failSave = "no bus"; },
       "secure Spotify authorization save unavailable: no bus"},
      {"file write", [](Fixture&) { fs::create_directories(configPath() / "occupied"); },
       "launcher configuration save failed: write launcher configuration: rename "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.breakIt(f);
    LauncherConfig config;
    config.Token = kToken;
    config.SpotifyAccessToken = "a";
    f.store.saveConfig(config);
    EXPECT_NE(f.log().find(c.logged), std::string::npos) << f.log();
  }
  // Credential failures are not file failures: the file is still written.
  Fixture f;
  f.tokenItem.failSave = "keyring locked";
  f.store.saveConfig(LauncherConfig{});
  EXPECT_TRUE(fs::exists(configPath()));
}

// A Secret Service that did not answer at start must not cost the player
// the saved sign-in or the Spotify pair: later saves leave both items alone,
// while a real sign-out and disconnect still remove them.
TEST(ConfigStoreSave, FailedLookupAtStartNeverLeadsToADelete) {
  // The file asks to remember the user, yet the failed lookups leave the store not knowing what
  // the items hold. Empty secrets in later saves must then not count as a sign-out.
  Fixture f;
  f.writeConfig({{"username", "ada"}, {"remember_me", true}});
  f.tokenItem.stored = kToken;
  f.spotifyItem.stored = kSpotifyPair;
  f.tokenItem.failLoad = f.spotifyItem.failLoad = "no bus";
  EXPECT_EQ(f.store.loadConfig().Token, "");
  f.tokenItem.failLoad.reset();
  f.spotifyItem.failLoad.reset();

  f.store.update([](LauncherConfig& c) { c.LastTab = "news"; });
  f.store.saveCurrent();
  f.store.ensureInstallUUID();
  f.store.saveCredentials();
  EXPECT_EQ(f.tokenItem.stored, kToken);
  EXPECT_EQ(f.spotifyItem.stored, kSpotifyPair);
  // Three kinds of save ran, and still no call beyond the failed loads reached either item.
  EXPECT_EQ(f.tokenItem.calls, std::vector<std::string>{"load"});
  EXPECT_EQ(f.spotifyItem.calls, std::vector<std::string>{"load"});

  // A sign-in, then a sign-out and a Spotify disconnect: both removed.
  f.store.update([](LauncherConfig& c) {
    c.Token = kOtherToken;
    c.SpotifyAccessToken = "a";
  });
  f.store.saveCurrent();
  f.store.update([](LauncherConfig& c) {
    c.Token.clear();
    c.SpotifyAccessToken.clear();
  });
  f.store.saveCurrent();
  EXPECT_FALSE(f.tokenItem.stored.has_value());
  EXPECT_FALSE(f.spotifyItem.stored.has_value());
}

// Saves that change no secret run no credential-store tool at all; a change
// runs it once; a failed delete is tried again at the next save.
TEST(ConfigStoreSave, CredentialToolRunsOnlyForARealChange) {
  Fixture f;
  f.tokenItem.stored = kToken;
  f.store.loadConfig();
  // Three saves that change only the tab must not call the credential items at all.
  for (int i = 0; i < 3; ++i) {
    f.store.update([i](LauncherConfig& c) { c.LastTab = "tab-" + std::to_string(i); });
    f.store.saveCurrent();
  }
  EXPECT_EQ(f.tokenItem.calls, std::vector<std::string>{"load"});
  EXPECT_EQ(f.spotifyItem.calls, std::vector<std::string>{"load"});

  f.store.update([](LauncherConfig& c) { c.Token = kOtherToken; });
  f.store.saveCurrent();
  // The second save has nothing new, so one "save" call is recorded for the token change.
  f.store.saveCurrent();
  EXPECT_EQ(f.tokenItem.calls, (std::vector<std::string>{"load", "save:" + kOtherToken}));

  f.tokenItem.failDelete = "locked";
  f.store.update([](LauncherConfig& c) { c.Token.clear(); });
  // This delete fails, so the store keeps it pending. The next save tries it again and succeeds,
  // and the third save adds no call.
  f.store.saveCurrent();
  f.tokenItem.failDelete.reset();
  f.store.saveCurrent();
  f.store.saveCurrent();
  EXPECT_EQ(f.tokenItem.calls, (std::vector<std::string>{"load", "save:" + kOtherToken, "delete", "delete"}));
  EXPECT_FALSE(f.tokenItem.stored.has_value());
}

// A credential item that blocks in the middle of a save.
class BlockingTokenStore : public FakeTokenStore {
 public:
  // Set when the first save reaches the item, so the test knows it is blocked there.
  std::promise<void> entered;
  // Held until the test releases it, which lets that first save finish.
  std::shared_future<void> release;
  // Only the first save blocks. exchange clears the flag so later saves go straight through.
  bool blockNextSave = true;

  Status Save(const std::string& secret) override {
    if (std::exchange(blockNextSave, false)) {
      entered.set_value();
      release.wait();
    }
    return FakeTokenStore::Save(secret);
  }
};

// While the Secret Service is slow, readers and writers of the configuration
// go on; the credential item ends up as the latest save asked.
TEST(ConfigStoreSave, SlowCredentialStoreBlocksNoReaderAndLatestSaveWins) {
  TempHome home;
  BlockingTokenStore tokenItem;
  FakeTokenStore spotifyItem;
  std::promise<void> release;
  tokenItem.release = release.get_future().share();
  ConfigStore store{tokenItem, spotifyItem};
  store.loadConfig();

  store.update([](LauncherConfig& c) { c.Token = kToken; });
  std::thread first([&] { store.saveCurrent(); });
  // From here the first thread sits inside the credential item until release is set.
  tokenItem.entered.get_future().wait();

  // The first save is inside the credential store now. None of these may
  // wait for it; if one did, this test would never reach release.
  auto others = std::async(std::launch::async, [&] {
    EXPECT_EQ(store.current().Token, kToken);
    store.update([](LauncherConfig& c) { c.Token = kOtherToken; });
    return store.current().Token;
  });
  // On timeout the release and join come before FAIL, so the blocked thread is not left running
  // past the test.
  if (others.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    release.set_value();
    first.join();
    FAIL() << "a configuration reader waited behind the credential store";
  }
  EXPECT_EQ(others.get(), kOtherToken);
  // This second save, of kOtherToken, is requested while the first is still blocked. After
  // release, the item must hold this latest token.
  std::thread second([&] { store.saveCurrent(); });

  release.set_value();
  first.join();
  second.join();
  EXPECT_EQ(tokenItem.stored, kOtherToken);
}

TEST(WriteLauncherConfig, ReportsDirectoryAndWriteFailures) {
  TempHome home;
  ::setenv("HOME", (home.dir() / "missing" / "deeper").c_str(), 1);
  Status status = writeLauncherConfig(LauncherConfig{});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "create launcher configuration directory: No such file or directory");

  ::setenv("HOME", home.dir().c_str(), 1);
  // A directory at the file's path lets the directory step pass but makes the rename fail.
  fs::create_directories(configPath());
  status = writeLauncherConfig(LauncherConfig{});
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message().rfind("write launcher configuration: rename ", 0), 0u) << status.message();
}

TEST(WriteLauncherConfig, BlanksUsernameOnlyInTheFileWhenNotRemembered) {
  TempHome home;
  LauncherConfig config;
  config.Username = "ada";
  config.RememberMe = false;
  ASSERT_TRUE(writeLauncherConfig(config).ok());
  EXPECT_EQ(Json::parse(readFile(configPath()).value())["username"], "");
  // The username is blanked in the file only while remember_me is off. Turning it on writes the
  // name again.
  config.RememberMe = true;
  ASSERT_TRUE(writeLauncherConfig(config).ok());
  EXPECT_EQ(Json::parse(readFile(configPath()).value())["username"], "ada");
}

// Concurrent changes each followed by a save: every written file is one
// consistent record and the last save leaves the final state on disk.
TEST(ConfigStoreSave, ConcurrentChangesAndSavesWriteConsistentCopies) {
  Fixture f;
  f.store.loadConfig();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Four threads each make 20 changes, and each change is followed by a save and a read of the
    // file.
    threads.emplace_back([&f, t] {
      for (int i = 0; i < 20; ++i) {
        std::string mark = std::to_string(t) + "-" + std::to_string(i);
        // Both fields carry the same mark in one update, so a file holding two different marks
        // would mix two updates.
        f.store.update([&](LauncherConfig& c) {
          c.LastTab = "tab-" + mark;
          c.DeviceHash = "hash-" + mark;
        });
        f.store.saveCurrent();
        Json file = Json::parse(readFile(configPath()).value());
        std::string tab = file["last_tab"], hash = file["device_hash"];
        // substr(4) and substr(5) strip "tab-" and "hash-" so that just the marks are compared.
        EXPECT_EQ(tab.substr(4), hash.substr(5));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Once all threads are done, the file must match the store's current copy.
  LauncherConfig final = f.store.current();
  Json file = f.fileJson();
  EXPECT_EQ(file["last_tab"], final.LastTab);
  EXPECT_EQ(file["device_hash"], final.DeviceHash);
}

TEST(UpdateAttempts, ResetDeletesTheLeftoverFileAndIgnoresAbsence) {
  TempHome home;
  EXPECT_EQ(updateAttemptsPath(), home.root() / "launcher-next-update-attempts.json");
  writeFile(updateAttemptsPath(), "{}");
  // Reset removes the leftover file. A second reset with nothing to remove must not fail.
  resetUpdateAttempts();
  EXPECT_FALSE(fs::exists(updateAttemptsPath()));
  resetUpdateAttempts();
  // Both paths lie directly under the install root that TempHome provides.
  EXPECT_EQ(configPath(), home.root() / "config.json");
}

}  // namespace
}  // namespace talvo
