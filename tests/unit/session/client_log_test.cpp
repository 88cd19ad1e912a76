/*
 * Tests how the game client's log is found and read under an install root. clientLogCandidates
 * fixes four paths in priority order. findClientLog picks session-latest.txt whenever it exists,
 * and otherwise the most recently modified regular file among the other candidates.
 * readClientLogTail returns the end of the chosen file, starting after a line feed, with the
 * length bounded by kDefaultClientTailBytes and kMaxClientTailBytes. The snapshot it returns is
 * serialized to JSON under fixed keys.
 */
#include "session/client_log.h"

#include <gtest/gtest.h>

#include "tests/unit/app/temp_home.h"

namespace talvo::session {
namespace {

using talvo::testing::TempHome;
using talvo::testing::writeFile;

// Moves a file's modification time back by the given seconds on the filesystem clock, so the order
// of files is set without sleeping.
void setAge(const std::filesystem::path& path, int secondsAgo) {
  std::filesystem::last_write_time(path,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

TEST(ClientLogCandidates, AreTheFourPlacesInOrder) {
  auto candidates = clientLogCandidates("/r");
  ASSERT_EQ(candidates.size(), 4u);
  EXPECT_EQ(candidates[0].path, "/r/logs/session-latest.txt");
  EXPECT_EQ(candidates[0].source, "session-latest.txt");
  EXPECT_EQ(candidates[1].path, "/r/logs/session-previous.txt");
  EXPECT_EQ(candidates[1].source, "session-previous.txt");
  EXPECT_EQ(candidates[2].path, "/r/client.log");
  EXPECT_EQ(candidates[2].source, "client.log");
  EXPECT_EQ(candidates[3].path, "/r/logs/latest.txt");
  EXPECT_EQ(candidates[3].source, "latest.txt");
}

TEST(FindClientLog, LatestSessionWinsElseTheNewestFile) {
  TempHome home;
  auto root = home.root();
  EXPECT_FALSE(findClientLog(root).has_value());

  std::filesystem::create_directories(root / "logs" / "latest.txt");  // a directory never counts
  writeFile(root / "client.log", "c\n");
  setAge(root / "client.log", 100);
  writeFile(root / "logs" / "session-previous.txt", "p\n");
  setAge(root / "logs" / "session-previous.txt", 50);
  // client.log is 100 s old and session-previous.txt is 50 s old, so the newer one wins; its size
  // 2 is the byte count of "p\n".
  auto newest = findClientLog(root);
  ASSERT_TRUE(newest.has_value());
  EXPECT_EQ(newest->source, "session-previous.txt");
  EXPECT_EQ(newest->info.size, 2);

  writeFile(root / "logs" / "session-latest.txt", "latest\n");
  setAge(root / "logs" / "session-latest.txt", 1000);  // oldest, still first
  auto latest = findClientLog(root);
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(latest->source, "session-latest.txt");
  EXPECT_EQ(latest->path, root / "logs" / "session-latest.txt");
}

TEST(ReadClientLogTail, ReturnsTheEndFromALineStartWithinItsBounds) {
  TempHome home;
  // With no log file the result has an empty Path rather than an error.
  EXPECT_EQ(readClientLogTail(home.root(), 100).Path, "");

  std::string text;
  for (int i = 0; text.size() < 600000; ++i) text += "entry " + std::to_string(i) + "\n";
  writeFile(home.root() / "client.log", text);
  // The file is about 600000 bytes, so each limit below reads only part of it. With a limit of 20
  // the last 20 bytes are taken, and everything up to and including their first line feed is
  // dropped, so a partial line never starts the content.
  auto small = readClientLogTail(home.root(), 20);
  EXPECT_EQ(small.Source, "client.log");
  EXPECT_TRUE(small.FullReset);
  EXPECT_EQ(small.Size, static_cast<int64_t>(text.size()));
  EXPECT_EQ(small.ToOffset, small.Size);
  std::string window = text.substr(text.size() - 20);
  EXPECT_EQ(small.Content, window.substr(window.find('\n') + 1));

  // A maximum above 256 KiB is cut to it; below 1 means 64 KiB.
  EXPECT_LE(readClientLogTail(home.root(), 1 << 20).Content.size(), static_cast<size_t>(kMaxClientTailBytes));
  // Every line here is at most 12 bytes, so at most 19 bytes can be lost to the partial first
  // line; that is why the lower bounds sit 20 below the caps.
  EXPECT_GT(readClientLogTail(home.root(), 1 << 20).Content.size(), static_cast<size_t>(kMaxClientTailBytes - 20));
  auto fallback = readClientLogTail(home.root(), 0).Content.size();
  EXPECT_LE(fallback, static_cast<size_t>(kDefaultClientTailBytes));
  EXPECT_GT(fallback, static_cast<size_t>(kDefaultClientTailBytes - 20));
}

TEST(ClientLogSnapshot, WritesEveryKeyAndSurvivesInvalidBytes) {
  ClientLogSnapshot snapshot;
  // 0xFF is never valid UTF-8; with error_handler_t::replace the dump substitutes it instead of
  // throwing, as the default strict handler would.
  snapshot.Content = "bad \xFF byte";
  Json json = snapshot;
  for (const char* key : {"path", "source", "content", "size", "modified_at", "from_offset", "to_offset", "full_reset"})
    EXPECT_TRUE(json.contains(key)) << key;
  EXPECT_NO_THROW((void)json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace
}  // namespace talvo::session
