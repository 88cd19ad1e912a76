#include "session/log_tail.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#include "tests/unit/app/temp_home.h"

namespace talvo::session {
namespace {

using talvo::testing::readFile;
using talvo::testing::TempHome;
using talvo::testing::writeFile;

void appendFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(CompleteUtf8Prefix, CutsOnlyAnUnfinishedLastCharacter) {
  struct Case {
    std::string bytes;
    size_t keep;
  };
  for (const Case& c : {
           Case{"", 0}, Case{"abc", 3}, Case{"a\xE2\x82\xAC", 4},  // whole euro sign
           Case{"a\xE2\x82", 1},                                   // euro sign missing its last byte
           Case{"a\xE2", 1},                                       // only the lead byte
           Case{"a\xF0\x9F\x98", 1},                               // four-byte character missing one
           Case{"a\xF0\x9F\x98\x80", 5},                           // whole
           Case{"a\xFF", 2},                                       // can never begin a character: stays
           Case{"a\x80\x80\x80\x80", 5},                           // stray continuation bytes: stay
           Case{"\xC3\xA9\xC3", 2},                                // é then an unfinished é
       }) {
    EXPECT_EQ(completeUtf8Prefix(c.bytes), c.keep) << ::testing::PrintToString(c.bytes);
  }
}

class TailFile : public ::testing::Test {
 protected:
  TempHome home;
  std::filesystem::path path = home.dir() / "log.txt";
};

TEST_F(TailFile, DeltaRules) {
  writeFile(path, "one\ntwo\nthree\n");  // 14 bytes

  auto same = tailFileFrom(path, 14, 0);
  ASSERT_TRUE(same.ok()) << same.message();
  EXPECT_EQ(same->content, "");
  EXPECT_EQ(same->fromOffset, 14);
  EXPECT_EQ(same->toOffset, 14);
  EXPECT_FALSE(same->fullReset);
  EXPECT_EQ(same->size, 14);

  auto next = tailFileFrom(path, 4, 0);
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next->content, "two\nthree\n");
  EXPECT_EQ(next->fromOffset, 4);
  EXPECT_EQ(next->toOffset, 14);
  EXPECT_FALSE(next->fullReset);

  // Truncated below the caller's offset: a full reset.
  auto truncated = tailFileFrom(path, 40, 0);
  ASSERT_TRUE(truncated.ok());
  EXPECT_TRUE(truncated->fullReset);
  EXPECT_EQ(truncated->content, "one\ntwo\nthree\n");
  EXPECT_EQ(truncated->fromOffset, 0);

  // Too far behind for the maximum: the newest window from a line start.
  auto behind = tailFileFrom(path, 1, 8);
  ASSERT_TRUE(behind.ok());
  EXPECT_TRUE(behind->fullReset);
  EXPECT_EQ(behind->content, "three\n");
  EXPECT_EQ(behind->fromOffset, 8);
  EXPECT_EQ(behind->toOffset, 14);

  EXPECT_FALSE(tailFileFrom(home.dir() / "missing.txt", 0, 0).ok());
}

TEST_F(TailFile, WindowOfAMegabyteFileStartsAfterItsFirstLineFeed) {
  std::string text;
  for (int i = 0; text.size() < 1048576; ++i) text += "line " + std::to_string(i) + " of the log\n";
  text.resize(1048576);
  writeFile(path, text);
  auto tail = tailFileFrom(path, 0, 65536);
  ASSERT_TRUE(tail.ok());
  std::string window = text.substr(text.size() - 65536);
  std::string expected = window.substr(window.find('\n') + 1);
  EXPECT_EQ(tail->content, expected);
  EXPECT_EQ(tail->fromOffset, static_cast<int64_t>(text.size() - expected.size()));
  EXPECT_EQ(tail->toOffset, static_cast<int64_t>(text.size()));
  EXPECT_TRUE(tail->fullReset);
}

TEST_F(TailFile, SplitCharacterWaitsForItsLastByteAndInvalidBytesPass) {
  writeFile(path, "ab\xE2\x82");
  auto first = tailFileFrom(path, 0, 0);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->content, "ab");
  EXPECT_EQ(first->toOffset, 2);

  auto waiting = tailFileFrom(path, 2, 0);
  ASSERT_TRUE(waiting.ok());
  EXPECT_EQ(waiting->content, "");
  EXPECT_EQ(waiting->toOffset, 2);

  appendFile(path, "\xAC\xFF\xFEz");
  auto rest = tailFileFrom(path, 2, 0);
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(rest->content, "\xE2\x82\xAC\xFF\xFEz");
  EXPECT_EQ(rest->toOffset, 8);
}

TEST_F(TailFile, MaximumIsCappedAtTwoMegabytes) {
  writeFile(path, std::string(3 << 20, 'x'));
  auto tail = tailFileFrom(path, 0, 3 << 20);
  ASSERT_TRUE(tail.ok());
  EXPECT_EQ(tail->content.size(), static_cast<size_t>(kMaxDeltaBytes));  // no line feed: nothing dropped
  EXPECT_EQ(tail->fromOffset, (3 << 20) - kMaxDeltaBytes);
}

TEST_F(TailFile, WholeFileReadKeepsOnlyTheLastSixteenMegabytes) {
  writeFile(path, "small\n");
  auto small = readWholeFileEnd(path);
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small->content, "small\n");
  EXPECT_FALSE(small->fullReset);

  std::string big(kWholeFileBytes + 5, 'a');
  big[4] = 'B';  // inside the part that is left out
  big[5] = 'C';  // the window's first byte
  writeFile(path, big);
  auto whole = readWholeFileEnd(path);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole->content.size(), static_cast<size_t>(kWholeFileBytes));
  EXPECT_EQ(whole->content.front(), 'C');
  EXPECT_EQ(whole->size, kWholeFileBytes + 5);
  EXPECT_EQ(whole->fromOffset, 0);
  EXPECT_EQ(whole->toOffset, 0);
}

// Bytes a log writer may produce: ASCII lines, multi-byte characters,
// invalid bytes, and now and then a character cut in the middle.
std::string randomChunk(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {
      "a", "hello ", "\n", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\x80", "\xE2\x82"};
  std::string out;
  int count = std::uniform_int_distribution<int>(1, 60)(rng);
  for (int i = 0; i < count; ++i) out += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
  return out;
}

// Whether `at` falls inside a well-formed multi-byte character of `file`.
bool splitsCharacter(const std::string& file, int64_t at) {
  for (int64_t lead = at - 1; lead >= 0 && lead >= at - 3; --lead) {
    auto byte = static_cast<unsigned char>(file[static_cast<size_t>(lead)]);
    if ((byte & 0xC0) == 0x80) continue;
    int64_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 1;
    if (lead + length <= at || lead + length > static_cast<int64_t>(file.size())) return false;
    for (int64_t i = lead + 1; i < lead + length; ++i)
      if ((static_cast<unsigned char>(file[static_cast<size_t>(i)]) & 0xC0) != 0x80) return false;
    return true;
  }
  return false;
}

// A writer appends, truncates and replaces the file while a reader follows it
// with the viewer's rules: a full reset replaces what it holds, anything else
// is appended. What it holds must always be the file's bytes from where its
// last full reset began to its cursor. A truncation or replacement always
// leaves the file shorter than the reader's cursor, since offsets alone can't
// tell a same-size replacement from the old file.
TEST_F(TailFile, RandomisedWriterAndReaderAgree) {
  std::mt19937 rng(20261216);
  const std::vector<int64_t> maxima = {0, 5, 64, 4096, 3 << 20};
  writeFile(path, "");
  std::string file;  // what the writer has written, kept beside the real file
  std::string held;
  int64_t heldFrom = 0;
  int64_t cursor = 0;
  for (int step = 0; step < 4000; ++step) {
    int op = std::uniform_int_distribution<int>(0, 199)(rng);
    if (op < 8 && cursor > 0) {
      file.resize(std::uniform_int_distribution<size_t>(0, static_cast<size_t>(cursor - 1))(rng));
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(file.size())), 0);
    } else if (op < 16 && cursor > 0) {
      file = randomChunk(rng);
      if (static_cast<int64_t>(file.size()) >= cursor) file.resize(static_cast<size_t>(cursor - 1));
      auto temp = home.dir() / "log.tmp";
      writeFile(temp, file);
      std::filesystem::rename(temp, path);
    } else {
      std::string more =
          op == 16 ? std::string(std::uniform_int_distribution<int>(1, 3)(rng) << 20, 'y') + "\n" : randomChunk(rng);
      appendFile(path, more);
      file += more;
      if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) continue;  // let appends pile up
    }

    int64_t maximum = maxima[std::uniform_int_distribution<size_t>(0, maxima.size() - 1)(rng)];
    auto delta = tailFileFrom(path, cursor, maximum);
    ASSERT_TRUE(delta.ok()) << delta.message();
    ASSERT_LE(delta->content.size(), static_cast<size_t>(kMaxDeltaBytes));
    ASSERT_EQ(delta->size, static_cast<int64_t>(file.size()));
    if (delta->fullReset) {
      held = delta->content;
      heldFrom = delta->fromOffset;
    } else {
      ASSERT_EQ(delta->fromOffset, cursor) << "step " << step;
      held += delta->content;
    }
    cursor = delta->toOffset;
    ASSERT_LE(cursor, delta->size);
    // Only an unfinished character may be held back at the end.
    std::string heldBack = file.substr(static_cast<size_t>(cursor));
    ASSERT_LE(heldBack.size(), 3u) << "step " << step;
    ASSERT_EQ(completeUtf8Prefix(heldBack), 0u) << "step " << step;
    ASSERT_FALSE(splitsCharacter(file, delta->fromOffset)) << "step " << step;
    ASSERT_FALSE(splitsCharacter(file, cursor)) << "step " << step;
    ASSERT_EQ(held, file.substr(static_cast<size_t>(heldFrom), static_cast<size_t>(cursor - heldFrom)))
        << "step " << step;
    if (held.size() > (1u << 20)) {  // keep the comparison cheap, as the viewer caps its lines
      held.erase(0, held.size() - (64u << 10));
      heldFrom = cursor - static_cast<int64_t>(held.size());
    }
  }
}

}  // namespace
}  // namespace talvo::session
