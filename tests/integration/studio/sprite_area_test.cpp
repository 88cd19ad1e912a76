// The sprite area against the services emulator: the action body's size
// limit is exact (the largest body travels whole, one byte more sends
// nothing), and an export is written where the save dialog pointed, or
// nowhere when it was cancelled.
#include "studio/sprite_area.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "studio/sprite_rules.h"
#include "tests/integration/identity/session_fixture.h"
#include "tests/unit/app/recording_context.h"

namespace talvo::studio {
namespace {

// Signs in with a fixed token in SetUp, so every sprite call runs under a signed-in session.
class SpriteAreaTest : public identity::testing::SessionEmulatorTest {
 protected:
  void SetUp() override {
    SessionEmulatorTest::SetUp();
    identity::SessionState::SignedIn change;
    change.token = "tok-sprite";
    session.signIn(change);
  }

  // A JSON object of exactly `size` bytes: {"pad":"xx..."}.
  static std::string objectOfSize(size_t size) {
    // Builds {"pad":"..."} of exactly size bytes: the 8-byte opening and 2-byte closing surround
    // size - 10 x's, so objectOfSize(12) is {"pad":"xx"}; size must be at least 10.
    const std::string open = "{\"pad\":\"";
    const std::string close = "\"}";
    return open + std::string(size - open.size() - close.size(), 'x') + close;
  }

  talvo::testing::RecordingContext context;
  // The area reaches the recording context through this callback, which lets the test script the
  // save dialog and read what was asked of it.
  SpriteArea area{session, [this] { return &context; }};
  const std::string path_ = "/api/launcher/admin/cache/sprite-groups/4_1_1";
};

TEST_F(SpriteAreaTest, SendsABodyOfExactlyTheLimitAndRefusesOneByteMoreUnsent) {
  // Only a PUT to this group's path is answered, with revision r2, which the result must carry
  // back.
  emulator.fault({{"method", "PUT"}, {"path", path_}, {"status", 200}, {"body", {{"revision", "r2"}}}});
  const std::string largest = objectOfSize(kMaxSpriteRequestBytes);
  // The limit is 32 MiB, 33554432 bytes, so this body is the largest allowed.
  ASSERT_EQ(largest.size(), 33554432u);
  auto saved = area.CacheSpriteEditorAction("4_1_1", "save", largest);
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(Json::parse(saved->text())["revision"], "r2");
  Json sent = emulator.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "PUT");
  EXPECT_EQ(sent[0]["path"], path_);
  // The recorded body has the full length, so nothing was cut on the way.
  EXPECT_EQ(sent[0]["body"].get<std::string>().size(), largest.size());

  // Clears the request log so the next check sees only what the oversized call sends.
  emulator.reset();
  // One byte over the limit is refused before any request, so the log stays empty.
  auto over = area.CacheSpriteEditorAction("4_1_1", "save", objectOfSize(kMaxSpriteRequestBytes + 1));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.message(), "sprite request exceeds 32 MiB");
  EXPECT_EQ(emulator.requests().size(), 0u);
}

TEST_F(SpriteAreaTest, WritesAnExportWhereTheDialogPointsAndNothingWhenCancelled) {
  const std::filesystem::path target = home.dir() / "frame_0.png";
  // saveAnswer is what the dialog returns; the export is written to that path, which is also
  // returned.
  context.saveAnswer = target.string();
  auto saved = area.CacheSaveSpriteExport("frame_0.png", "iVBORw0KGgo=");
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(*saved, target.string());
  // The file holds the base64 data decoded, compared with the literal bytes expected.
  EXPECT_EQ(talvo::testing::readFile(target), std::string("\x89PNG\r\n\x1a\n"));

  // With no answer the dialog reads as cancelled: the call still succeeds, returns an empty path
  // and writes nothing.
  context.saveAnswer.reset();
  auto cancelled = area.CacheSaveSpriteExport("frame_1.png", "AA==");
  ASSERT_TRUE(cancelled.ok()) << cancelled.message();
  EXPECT_EQ(*cancelled, "");
  EXPECT_FALSE(std::filesystem::exists(home.dir() / "frame_1.png"));

  // Refusals come before the dialog opens.
  EXPECT_EQ(area.CacheSaveSpriteExport("../x.png", "AA==").message(), "invalid export filename");
  // A single base64 character cannot decode, so it is refused as invalid data.
  EXPECT_EQ(area.CacheSaveSpriteExport("x.png", "A").message(), "invalid export data");
  // kMaxExportDataLength + 4 characters, one base64 group past the limit, is refused with the 64
  // MiB message.
  EXPECT_EQ(area.CacheSaveSpriteExport("x.png", std::string(kMaxExportDataLength + 4, 'A')).message(),
            "sprite export exceeds 64 MiB");
  // Only the two accepted exports opened the dialog, each with its title and suggested name, so
  // none of the three refusals reached it.
  EXPECT_EQ(context.operations(),
            (std::vector<std::string>{"save:Save exported file:frame_0.png", "save:Save exported file:frame_1.png"}));
}

}  // namespace
}  // namespace talvo::studio
