// The game cache check and the install-root clean-up.
#include <gtest/gtest.h>

#include <thread>

#include "install/cache_check.h"
#include "install/install_cleanup.h"
#include "install/runtime_lock.h"
#include "tests/unit/install/install_test_support.h"

namespace talvo::install {
namespace {

using testing::Emission;
using testing::TempDir;
using testing::writeFile;

// A cache in the client's format: index entries pointing at sector headers.
class FakeCache {
 public:
  // Indexes 0 to 5 all start out as empty files, so each is written even when it has no entries,
  // and the data file starts with one zeroed 520-byte sector.
  explicit FakeCache(std::filesystem::path dir) : dir_(std::move(dir)) {
    for (int i = 0; i <= 5; ++i) index_[i] = "";
    data_.assign(520, '\0');  // sector 0 is never a file's first sector
  }

  // File `file` of index `index` starts at `sector`, whose header says
  // (headerFile, chunk, headerIndex + 1).
  void put(int index, int file, uint32_t sector, uint32_t size, int headerFile, int chunk, int headerIndex) {
    // The entry of file N is 6 bytes at offset 6 × N: a 3-byte big-endian size, then a 3-byte
    // sector number.
    std::string& idx = index_[index];
    // Growing the index with zeros makes the files in between read as size 0 at sector 0.
    if (idx.size() < 6u * file + 6) idx.resize(6u * file + 6, '\0');
    const unsigned char entry[6] = {byte(size >> 16),   byte(size >> 8),   byte(size),
                                    byte(sector >> 16), byte(sector >> 8), byte(sector)};
    idx.replace(6u * file, 6, reinterpret_cast<const char*>(entry), 6);
    // Sectors are 520 bytes; the header at the start of each is a 2-byte file number, a 2-byte
    // chunk number, three zero bytes, and one byte holding the index plus one.
    if (data_.size() < 520u * (sector + 1)) data_.resize(520u * (sector + 1), '\0');
    const unsigned char header[8] = {byte(headerFile >> 8), byte(headerFile), byte(chunk >> 8), byte(chunk), 0, 0, 0,
                                     byte(headerIndex + 1)};
    data_.replace(520u * sector, 8, reinterpret_cast<const char*>(header), 8);
  }

  void populated() {
    // Each case in the table below spoils one of these three entries, so these are the ones the
    // populated check reads.
    put(1, 167, 3, 1000, 167, 0, 1);
    put(1, 246, 7, 1000, 246, 0, 1);
    put(5, 598, 9, 1000, 598, 0, 5);
  }

  // The default npos writes the whole data file; a smaller value cuts it to that many bytes.
  void write(size_t truncateDataTo = std::string::npos) const {
    for (const auto& [i, bytes] : index_) writeFile(dir_ / ("main_file_cache.idx" + std::to_string(i)), bytes);
    writeFile(dir_ / "main_file_cache.dat", data_.substr(0, truncateDataTo));
  }

 private:
  // Keeps the low 8 bits; the shifts in the callers choose which byte.
  static unsigned char byte(uint32_t v) { return static_cast<unsigned char>(v & 0xff); }
  std::filesystem::path dir_;
  std::map<int, std::string> index_;
  std::string data_;
};

TEST(CacheLooksPopulated, Table) {
  struct Case {
    const char* what;
    std::function<void(FakeCache&)> change;
    size_t truncateDataTo = std::string::npos;
    std::vector<std::string> remove;
    bool populated;
  };
  // Every case changes one thing; 520 × 9 + 4 = 4684 cuts the data file 4 bytes into sector 9,
  // leaving only half of the header of file 598, and "idx3" holds no entries yet its absence still
  // fails the check.
  const std::vector<Case> cases = {
      {"complete", [](FakeCache&) {}, std::string::npos, {}, true},
      {"entry names sector 0", [](FakeCache& c) { c.put(1, 167, 0, 1000, 167, 0, 1); }, std::string::npos, {}, false},
      {"entry of size 0", [](FakeCache& c) { c.put(1, 246, 7, 0, 246, 0, 1); }, std::string::npos, {}, false},
      {"header names another file",
       [](FakeCache& c) { c.put(1, 246, 7, 1000, 245, 0, 1); },
       std::string::npos,
       {},
       false},
      {"header is not chunk 0", [](FakeCache& c) { c.put(5, 598, 9, 1000, 598, 1, 5); }, std::string::npos, {}, false},
      {"header names another index",
       [](FakeCache& c) { c.put(5, 598, 9, 1000, 598, 0, 4); },
       std::string::npos,
       {},
       false},
      {"data file shorter than the sector", [](FakeCache&) {}, 520 * 9 + 4, {}, false},
      {"index file missing", [](FakeCache&) {}, std::string::npos, {"main_file_cache.idx3"}, false},
      {"empty data file", [](FakeCache&) {}, 0, {}, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FakeCache cache(dir.path());
    cache.populated();
    c.change(cache);
    cache.write(c.truncateDataTo);
    // Files are removed after the write, because write recreates every index file.
    for (const auto& name : c.remove) std::filesystem::remove(dir / name);
    EXPECT_EQ(cacheLooksPopulated(dir.path()), c.populated) << c.what;
  }
}

TEST(CacheEntryHeaderOK, IndexTooShortForTheFileIsFalse) {
  TempDir dir;
  FakeCache cache(dir.path());
  // File 3 of index 2 starts at sector 1, and its header agrees on both file and index.
  cache.put(2, 3, 1, 10, 3, 0, 2);
  cache.write();
  EXPECT_TRUE(cacheEntryHeaderOK(dir.path(), 2, 3));
  // File 4 would need the bytes 24 to 29, past the end of this 24-byte index; index 9 has no index
  // file at all.
  EXPECT_FALSE(cacheEntryHeaderOK(dir.path(), 2, 4));
  EXPECT_FALSE(cacheEntryHeaderOK(dir.path(), 9, 3));
}

TEST(EnsureCache, CreatesTheDirectoryAndSaysWhetherItIsPopulated) {
  TempDir dir;
  std::vector<Emission> seen;
  // The sink records each emission for the checks below.
  ProgressSink sink = [&](const std::string& t, const std::string& d, int p) { seen.push_back({t, d, p}); };
  // The first call creates the directory, finds an empty cache and reports that it fills on
  // launch.
  ASSERT_TRUE(ensureCacheAt(dir / "Talvo/game", sink).ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Talvo/game"));
  FakeCache cache(dir / "Talvo/game");
  cache.populated();
  cache.write();
  ASSERT_TRUE(ensureCacheAt(dir / "Talvo/game", sink).ok());
  // Each call emits once, with the title "Game cache" and 100 percent.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Game cache");
  EXPECT_EQ(seen[0].detail, "Client-managed · hydrates on launch");
  EXPECT_EQ(seen[0].pct, 100);
  EXPECT_EQ(seen[1].detail, "Client-managed · local cache present");

  // An empty directory argument gives the home-directory error.
  Status noHome = ensureCacheAt("", sink);
  ASSERT_FALSE(noHome.ok());
  EXPECT_EQ(noHome.message(), "could not resolve user home directory");
  writeFile(dir / "blocked", "a file where a directory should go");
  // A file where the directory should go makes creation fail; a null sink is accepted.
  EXPECT_FALSE(ensureCacheAt(dir / "blocked/game", nullptr).ok());

  testing::ScopedHome home(dir.path());
  // The cache directory lies under the home directory at "Talvo/game".
  EXPECT_EQ(clientCacheDir(), dir / "Talvo/game");
}

TEST(CleanupRuleFor, Table) {
  using R = CleanupRule;
  struct Case {
    std::string name;
    bool isDir;
    std::optional<R> rule;
  };
  // A directory named like a full runtime version is an orphan runtime, but a bare "jdk-21" is
  // not; archives and transient files count only as files; ".tmp", ".bak" and ".download" endings
  // are transient, even a bare ".tmp"; versioned Talvo jars and any OSHarrowfell jar are old
  // clients, while "Talvo.jar" and anything with a trailing ".sig" are not.
  const std::vector<Case> cases = {
      {"jdk-21.0.4+7-jre", true, R::OrphanRuntime},
      {"jdk-21.0.4+7-jre", false, std::nullopt},
      {"jdk-21", true, std::nullopt},
      {"jre-linux-x64.zip", false, R::RuntimeArchive},
      {"jre-linux-x64.zip", true, std::nullopt},
      {"launcher.log.tmp", false, R::Transient},
      {"x.bak", false, R::Transient},
      {"Talvo.jar.download", false, R::Transient},
      {"old.tmp", true, std::nullopt},
      {".tmp", false, R::Transient},
      {"tmp", false, std::nullopt},
      {"Talvo-v3.9.jar", false, R::OldClient},
      {"OSHarrowfell-v1.jar", false, R::OldClient},
      {"OSHarrowfell.jar", false, R::OldClient},
      {"Talvo.jar", false, std::nullopt},
      {"Talvo-v3.9.jar.sig", false, std::nullopt},
      {"jre", true, std::nullopt},
      {"config.json", false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanupRuleFor(c.name, c.isDir), c.rule) << c.name << " dir=" << c.isDir;
}

// The install root of the clean-up examples.
void fillInstallRoot(const std::filesystem::path& root) {
  // Five of these entries are stale; "Talvo.jar" is current, and "old.tmp" is a directory, which
  // the transient rule does not cover.
  writeFile(root / "jdk-21.0.4+7-jre/bin/java", "");
  writeFile(root / "jre-linux-x64.zip", "zip");
  writeFile(root / "launcher.log.tmp", "");
  writeFile(root / "Talvo-v3.9.jar", "");
  writeFile(root / "OSHarrowfell.jar", "");
  writeFile(root / "Talvo.jar", "current");
  std::filesystem::create_directories(root / "old.tmp");
}

TEST(CleanupInstallDir, RemovesTheStaleEntriesAndCountsThem) {
  TempDir dir;
  fillInstallRoot(dir.path());
  std::vector<Emission> seen;
  int count = cleanupInstallDir(dir.path(), [&](const std::string& t, const std::string& d, int p) {
    seen.push_back({t, d, p});
  });
  // The returned count is the number of entries removed.
  EXPECT_EQ(count, 5);
  for (const char* gone :
       {"jdk-21.0.4+7-jre", "jre-linux-x64.zip", "launcher.log.tmp", "Talvo-v3.9.jar", "OSHarrowfell.jar"}) {
    EXPECT_FALSE(std::filesystem::exists(dir / gone)) << gone;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "Talvo.jar"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "old.tmp"));

  // One scanning emission, then one for each removal in name order, with upper-case names sorting
  // before lower-case ones.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].title, "cleanup");
  EXPECT_EQ(seen[0].detail, "Scanning install directory");
  // Name order: "OSHarrowfell.jar" < "Talvo-v3.9.jar" < "jdk-…" < "jre-…" < "launcher…".
  EXPECT_EQ(seen[1].detail, "Removing OSHarrowfell.jar (old versioned JAR)");
  // Removal k of 5 (counting from 0) reports k × 100 / 5 percent: 0, 20, 40, 60 and 80.
  EXPECT_EQ(seen[1].pct, 0);
  // Directories get a trailing slash and every rule but the transient one adds a reason in
  // brackets.
  EXPECT_EQ(seen[3].detail, "Removing jdk-21.0.4+7-jre/ (orphan JRE)");
  EXPECT_EQ(seen[3].pct, 40);
  EXPECT_EQ(seen[4].detail, "Removing jre-linux-x64.zip (JRE install zip)");
  EXPECT_EQ(seen[5].detail, "Removing launcher.log.tmp");
  EXPECT_EQ(seen[5].pct, 80);

  // A second run finds nothing left, and a root that does not exist gives 0 rather than an error.
  EXPECT_EQ(cleanupInstallDir(dir.path(), nullptr), 0);
  EXPECT_EQ(cleanupInstallDir(dir / "absent", nullptr), 0);
}

TEST(CleanupInstallDir, LeavesTheRuntimeFilesAloneWhileARuntimeInstallRuns) {
  TempDir dir;
  fillInstallRoot(dir.path());
  int count = -1;
  {
    // This thread holds the runtime lock while it waits for the clean-up, so the clean-up must
    // skip the runtime entries instead of waiting for the lock, or the join would never return.
    std::lock_guard installing(runtimeLock());
    // The clean-up runs on another task, as in the preparation flow.
    std::thread cleanup([&] { count = cleanupInstallDir(dir.path(), nullptr); });
    cleanup.join();
  }
  // 3 counts the transient log file and the two old jars; the runtime directory and archive stay.
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(std::filesystem::exists(dir / "jdk-21.0.4+7-jre/bin/java"));
  EXPECT_TRUE(std::filesystem::exists(dir / "jre-linux-x64.zip"));
  EXPECT_FALSE(std::filesystem::exists(dir / "launcher.log.tmp"));
  // Once the install is over its leftovers are stale like any other.
  EXPECT_EQ(cleanupInstallDir(dir.path(), nullptr), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "jre-linux-x64.zip"));
}

}  // namespace
}  // namespace talvo::install
