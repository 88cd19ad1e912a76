// Which files of a chosen folder the raw sprite import uploads, and that a
// file is read only as the regular file the walk saw: a link or a FIFO put in
// its place, or a file that changed size, is refused.
#include "studio/raw_sprite_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/app/temp_home.h"

namespace talvo::studio {
namespace {
namespace fs = std::filesystem;

// folder_ is declared after home_ because it reads home_.dir(), and members initialise in
// declaration order.
class RawSpriteFolderTest : public ::testing::Test {
 protected:
  // Missing parent directories are created first, so a nested relative such as deep/b.png is
  // written in one call. Binary mode keeps the file's size equal to the byte count.
  fs::path put(const std::string& relative, const std::string& bytes) {
    fs::path path = folder_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Keeps only the relative names, in the walk's order, so a test can compare the whole list at
  // once.
  static std::vector<std::string> relatives(const RawSpriteFolder& found) {
    std::vector<std::string> names;
    for (const auto& file : found.files) names.push_back(file.relative);
    return names;
  }

  testing::TempHome home_;
  fs::path folder_ = home_.dir() / "sprites";
};

// Lowercase .png files are candidates at any depth. So are files named index_archive_file with a
// .json or .toml extension, where index is 4 or 5 and archive has at most seven digits. The name
// must start with the index, and only the last path component counts.
TEST(RawSpriteCandidate, PngPathsAndIndexedGroupSources) {
  struct Case {
    const char* relative;
    bool candidate;
  };
  const std::vector<Case> cases = {
      {"a.png", true},
      {"deep/dir/x.png", true},
      {"sprite.PNG", false},
      {"4_1_2.json", true},
      {"g/5_10_20.toml", true},
      {"5_10_20_frame3.png", true},
      {"6_1_2.json", false},
      {"4_12345678_1.json", false},
      {"4_1_2.yaml", false},
      {"notes.txt", false},
      {"4_1_2.json/x.txt", false},
      {"x4_1_2.json", false},
      {"4_1_2_frame.png", true /* still a .png */},
  };
  for (const Case& c : cases) EXPECT_EQ(isRawSpriteCandidate(c.relative), c.candidate) << c.relative;
}

// Files come back sorted by relative path, not in creation order. notes.txt and the upper-case
// sprite.PNG are counted in ignored rather than failing the walk.
TEST_F(RawSpriteFolderTest, WalksInLexicalOrderAndCountsTheRest) {
  put("notes.txt", "hello");
  put("4_1_2.json", "{}");
  put("b/5_10_20_frame3.png", "p");
  put("a.png", "p");
  put("sprite.PNG", "p");
  Result<RawSpriteFolder> found = walkRawSpriteFolder(folder_);
  ASSERT_TRUE(found.ok()) << found.message();
  EXPECT_EQ(relatives(*found), (std::vector<std::string>{"4_1_2.json", "a.png", "b/5_10_20_frame3.png"}));
  EXPECT_EQ(found->ignored, 2);
}

// Here the folder holds only notes.txt, so an existing folder with no candidates is an error
// rather than an empty success.
TEST_F(RawSpriteFolderTest, RefusesLinksNonDirectoriesAndEmptyFolders) {
  put("notes.txt", "x");
  EXPECT_EQ(walkRawSpriteFolder(folder_).message(), "the folder contains no raw PNG sprites or indexed group sources");
  EXPECT_EQ(walkRawSpriteFolder(folder_ / "notes.txt").message(), "choose a regular sprite directory");
  EXPECT_EQ(walkRawSpriteFolder(folder_ / "missing").message(), "choose a regular sprite directory");
  // A link to an otherwise valid folder is refused as the chosen folder itself.
  fs::create_directory_symlink(folder_, home_.dir() / "linked");
  EXPECT_EQ(walkRawSpriteFolder(home_.dir() / "linked").message(), "choose a regular sprite directory");

  put("a.png", "p");
  // The link fails the whole walk even though its target was never created. The linked
  // subdirectory below fails the same way, so links are refused by their kind, not by where they
  // point.
  fs::create_symlink(home_.dir() / "elsewhere.png", folder_ / "z.png");
  EXPECT_EQ(walkRawSpriteFolder(folder_).message(), "raw sprite folder contains a symbolic link");
  fs::remove(folder_ / "z.png");
  fs::create_directory_symlink(home_.dir(), folder_ / "sub");
  EXPECT_EQ(walkRawSpriteFolder(folder_).message(), "raw sprite folder contains a symbolic link");
}

// Exactly kRawSpriteFileLimit bytes is accepted and one byte more is refused. The refusal names
// the relative path.
TEST_F(RawSpriteFolderTest, EighteenMebibytesIsTheLargestFile) {
  put("a.png", std::string(kRawSpriteFileLimit, 'x'));
  EXPECT_TRUE(walkRawSpriteFolder(folder_).ok());
  put("deep/b.png", std::string(kRawSpriteFileLimit + 1, 'x'));
  EXPECT_EQ(walkRawSpriteFolder(folder_).message(), "raw sprite file exceeds 18 MiB: deep/b.png");
  fs::remove(folder_ / "deep/b.png");
  // A FIFO in the folder gets the same message as an oversized file.
  ASSERT_EQ(::mkfifo((folder_ / "c.png").c_str(), 0600), 0);
  EXPECT_EQ(walkRawSpriteFolder(folder_).message(), "raw sprite file exceeds 18 MiB: c.png");
}

TEST_F(RawSpriteFolderTest, ReadsOnlyTheRegularFileTheWalkSaw) {
  // secret.txt sits outside the folder and holds readable content, for the link planted later.
  put("a.png", "original");
  fs::path outside = home_.dir() / "secret.txt";
  std::ofstream(outside) << "not yours";
  Result<RawSpriteFolder> found = walkRawSpriteFolder(folder_);
  ASSERT_TRUE(found.ok());
  const RawSpriteFile& file = found->files.at(0);
  EXPECT_EQ(readRawSprite(file).value(), "original");

  // Swapped for a link after the walk: refused, and the link is not followed.
  fs::remove(file.path);
  // readRawSprite works from the path and facts recorded by the walk. Its message names the
  // relative path, not the link's target.
  fs::create_symlink(outside, file.path);
  EXPECT_EQ(readRawSprite(file).message(), "raw sprite changed during import: a.png");

  // Swapped for a FIFO: refused at once instead of waiting for a writer.
  fs::remove(file.path);
  ASSERT_EQ(::mkfifo(file.path.c_str(), 0600), 0);
  EXPECT_EQ(readRawSprite(file).message(), "raw sprite changed during import: a.png");

  // With nothing at the path, the open error is passed through with the system's text instead of
  // the changed-during-import message.
  fs::remove(file.path);
  EXPECT_EQ(readRawSprite(file).message(), "open a.png: No such file or directory");
}

// A larger file and a smaller file both fail with the same message, which, unlike the other read
// errors, names no file.
TEST_F(RawSpriteFolderTest, AFileThatGrewOrShrankChangedSize) {
  put("a.png", "12345");
  Result<RawSpriteFolder> found = walkRawSpriteFolder(folder_);
  ASSERT_TRUE(found.ok());
  put("a.png", "123456");
  EXPECT_EQ(readRawSprite(found->files[0]).message(), "raw sprite changed size during import");
  put("a.png", "1234");
  EXPECT_EQ(readRawSprite(found->files[0]).message(), "raw sprite changed size during import");
}

}  // namespace
}  // namespace talvo::studio
