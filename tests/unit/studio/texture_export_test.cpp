// Texture export: the checks of the page's data (slot, size, kind, the PNG
// header's dimensions) and the file written where the user chose, which a
// failed write never leaves behind, not even in part.
#include "studio/texture_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "identity/session_state.h"
#include "studio/studio_requests.h"
#include "studio/texture_area.h"
#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/recording_context.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::studio {
namespace {

// A PNG's signature and IHDR chunk for `width` x `height`, then `padding`
// bytes: all the export's header check reads.
std::string pngBytes(uint32_t width, uint32_t height, size_t padding = 64) {
  // The PNG signature, then the IHDR chunk's length of 13 and its type. Width and height follow as
  // big-endian 32-bit values.
  std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t value : {width, height}) {
    // Writes the value's four bytes high byte first, so 64 becomes 00 00 00 40.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xff));
  }
  // The rest of the IHDR data and four zero CRC bytes. The accepted cases show that the export
  // does not check the CRC.
  bytes += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0') + std::string(padding, 'x');
  return bytes;
}

std::string pngURL(uint32_t width, uint32_t height, size_t padding = 64) {
  return "data:image/png;base64," + base64(pngBytes(width, height, padding));
}

// A JSON string literal of exactly `chars` characters.
std::string jsonOfLength(size_t chars) { return "\"" + std::string(chars - 2, 'a') + "\""; }

TEST(TextureExportBytes, RefusesOrKeepsEachCase) {
  struct Case {
    const char* name;
    int64_t slot;
    std::string kind;
    std::string data;
    std::string error;  // empty: accepted
  };
  // Only 64 x 64 and 128 x 128 PNGs are accepted, and the slot must be 0 through 65535. The kind
  // must be lowercase png or json, and a png needs the image/png base64 data URL prefix.
  const Case cases[] = {
      {"64 x 64", 7, "png", pngURL(64, 64), ""},
      {"128 x 128", 65535, "png", pngURL(128, 128), ""},
      {"64 x 32", 7, "png", pngURL(64, 32), "invalid native texture PNG"},
      {"256 x 256", 7, "png", pngURL(256, 256), "invalid native texture PNG"},
      {"32 x 32", 7, "png", pngURL(32, 32), "invalid native texture PNG"},
      {"not a PNG", 7, "png", "data:image/png;base64," + base64("GIF89a and more bytes than a header"),
       "invalid native texture PNG"},
      {"prefix only", 7, "png", "data:image/png;base64,", "invalid native texture PNG"},
      {"no data URL prefix", 7, "png", base64(pngBytes(64, 64)), "export must be PNG or JSON"},
      {"JPEG prefix", 7, "png", "data:image/jpeg;base64," + base64(pngBytes(64, 64)), "export must be PNG or JSON"},
      {"other kind", 7, "gif", pngURL(64, 64), "export must be PNG or JSON"},
      {"upper-case kind", 7, "PNG", pngURL(64, 64), "export must be PNG or JSON"},
      {"bad base64", 7, "png", "data:image/png;base64,iVBO*w0K", "base64: illegal data at input byte 4"},
      {"json", 0, "json", R"({"id": 0, "fields": {}})", ""},
      {"json of 400000 characters", 0, "json", jsonOfLength(400000), ""},
      {"json of 400001 characters", 0, "json", jsonOfLength(400001), "texture export is too large"},
      {"png over the limit", 0, "png", pngURL(64, 64, 300000), "texture export is too large"},
      {"broken json", 0, "json", R"({"id": )", "invalid texture definition JSON"},
      {"slot -1", -1, "json", "{}", "invalid texture slot"},
      {"slot 65536", 65536, "png", pngURL(64, 64), "invalid texture slot"},
  };
  // The JSON limit sits between 400000 and 400001 characters. The PNG padded with 300000 bytes is
  // refused as too large as well.
  for (const Case& c : cases) {
    auto bytes = textureExportBytes(c.slot, c.kind, c.data);
    if (c.error.empty()) {
      ASSERT_TRUE(bytes) << c.name << ": " << bytes.message();
      // JSON is written as given, a PNG as the bytes its data URL carries.
      std::string expected = c.kind == "json" ? c.data : *decodeBase64(c.data.substr(kPngDataURLPrefix.size()));
      EXPECT_EQ(*bytes, expected) << c.name;
    } else {
      ASSERT_FALSE(bytes) << c.name;
      EXPECT_EQ(bytes.message(), c.error) << c.name;
    }
  }
}

TEST(TextureEndpoint, NeedsATokenThenASlotInRange) {
  // An empty token fails before the slot is looked at.
  EXPECT_EQ(textureEndpoint("", 1).message(), "not signed in");
  EXPECT_EQ(textureEndpoint("tok", -1).message(), "invalid texture slot");
  EXPECT_EQ(textureEndpoint("tok", 65536).message(), "invalid texture slot");
  auto url = textureEndpoint("tok", 65535);
  ASSERT_TRUE(url) << url.message();
  // 65535 is the highest slot, and it ends the URL as a plain number.
  EXPECT_TRUE(url->ends_with("/admin/cache/textures/65535")) << *url;
}

class TextureExportTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order: config uses both token stores, session uses config,
  // and area uses session and context.
  testing::TempHome home;
  testing::FakeTokenStore tokenItem;
  testing::FakeTokenStore spotifyItem;
  ConfigStore config{tokenItem, spotifyItem};
  identity::SessionState session{config};
  testing::RecordingContext context;
  // The lambda gives the area the recording context, which answers the save dialog with saveAnswer
  // and records each dialog it opens.
  TextureArea area{session, [this] { return &context; }};

  std::filesystem::path target() const { return home.dir() / "out" / "brick.png"; }
  size_t filesInOut() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(home.dir() / "out"), {}));
  }
  // out is created before each test so filesInOut can count it even when nothing is written.
  void SetUp() override { std::filesystem::create_directories(home.dir() / "out"); }
};

TEST_F(TextureExportTest, WritesTheCheckedBytesWhereTheUserChose) {
  // The dialog answers with the target path, so the export writes there and returns that path.
  context.saveAnswer = target().string();
  auto saved = area.CacheExportTexture(12, "png", pngURL(64, 64));
  ASSERT_TRUE(saved) << saved.message();
  EXPECT_EQ(*saved, target().string());
  EXPECT_EQ(testing::readFile(target()), pngBytes(64, 64));
  struct stat info {};
  ASSERT_EQ(::stat(target().c_str(), &info), 0);
  // The file is left with mode 0644, and the dialog is offered texture-<slot>.<kind> as its name.
  // Only the target ends up in out.
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(context.operations(), std::vector<std::string>{"save:Export texture:texture-12.png"});
  EXPECT_EQ(filesInOut(), 1u);
}

TEST_F(TextureExportTest, CancelledDialogWritesNothingAndIsNoError) {
  // saveAnswer is left empty, which the area takes as a cancelled dialog: success with an empty
  // path and no file.
  auto saved = area.CacheExportTexture(3, "json", "{}");
  ASSERT_TRUE(saved) << saved.message();
  EXPECT_EQ(*saved, "");
  EXPECT_EQ(context.operations(), std::vector<std::string>{"save:Export texture:texture-3.json"});
  EXPECT_EQ(filesInOut(), 0u);
}

TEST_F(TextureExportTest, RefusedDataOpensNoDialog) {
  context.saveAnswer = target().string();
  // Refused data fails before any dialog opens, so the user is never asked where to put it.
  EXPECT_EQ(area.CacheExportTexture(3, "png", pngURL(64, 32)).message(), "invalid native texture PNG");
  EXPECT_EQ(area.CacheExportTexture(65536, "json", "{}").message(), "invalid texture slot");
  EXPECT_TRUE(context.operations().empty());
  EXPECT_EQ(filesInOut(), 0u);
}

TEST_F(TextureExportTest, WithoutAWindowItFailsFirst) {
  TextureArea windowless{session, [] { return static_cast<shell::ShellContext*>(nullptr); }};
  // Every argument here is invalid, yet the missing window is reported first.
  EXPECT_EQ(windowless.CacheExportTexture(65536, "gif", "").message(), "no window context");
}

// A write cut short by the file size limit: the export fails, and neither
// the target (not even its first bytes) nor a temporary file is left.
TEST_F(TextureExportTest, FailedWriteLeavesNoFile) {
  context.saveAnswer = target().string();
  struct rlimit previous {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // SIGXFSZ is ignored so that passing the size limit makes the write return an error instead of
  // ending the process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  // At 100 bytes the signature and header fit, so part of the file is written before the limit
  // stops the write.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto saved = area.CacheExportTexture(12, "png", pngURL(64, 64, 4000));
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_FALSE(saved);
  // The message mentions the write, and out holds neither the target nor any temporary file.
  EXPECT_NE(saved.message().find("write"), std::string::npos) << saved.message();
  EXPECT_FALSE(std::filesystem::exists(target()));
  EXPECT_EQ(filesInOut(), 0u);
}

}  // namespace
}  // namespace talvo::studio
