// The privacy notice: once per installation, saved as seen before the
// dialog opens.
#include "desktop/privacy_notice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/unit/app/fake_token_store.h"
#include "tests/unit/app/recording_context.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::desktop {
namespace {

// Records what config.json held at the moment the dialog opened.
class PeekingContext : public testing::RecordingContext {
 public:
  explicit PeekingContext(std::filesystem::path config) : config_(std::move(config)) {}
  // Reads the file before passing the call on, so the test can tell whether the seen flag reached
  // disk ahead of the dialog.
  Result<std::string> messageDialog(const shell::MessageDialogOptions& options) override {
    std::ifstream in(config_);
    fileWhenShown.push_back(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return RecordingContext::messageDialog(options);
  }
  std::vector<std::string> fileWhenShown;

 private:
  std::filesystem::path config_;
};

TEST(PrivacyNotice, TheDialogSaysWhatIsCollectedAndWhere) {
  // The address passed in becomes the base of the privacy link that ends the message after a blank
  // line.
  shell::MessageDialogOptions dialog = privacyNoticeDialog("https://talvo.test");
  EXPECT_EQ(dialog.title, "About device fingerprinting");
  EXPECT_EQ(dialog.buttons, std::vector<std::string>{"Got it"});
  EXPECT_EQ(dialog.kind, shell::MessageDialogOptions::Kind::Info);
  // Checks substrings rather than the whole message, so text around these parts can change without
  // failing the test.
  for (const char* part :
       {"CPU model, GPU vendor, OS build, screen size and time zone", "credential stuffing",
        "MAC addresses, serial numbers", "\"install_uuid\"", "\n\nFull detail: https://talvo.test/privacy"}) {
    EXPECT_NE(dialog.message.find(part), std::string::npos) << part;
  }
}

TEST(PrivacyNotice, ShownOncePerInstallationAndAgainAfterTheConfigurationIsDeleted) {
  testing::TempHome home;
  testing::FakeTokenStore tokenItem, spotifyItem;
  PeekingContext context(home.root() / "config.json");
  {
    ConfigStore config{tokenItem, spotifyItem};
    config.loadConfig();
    // A null context is allowed and does nothing, leaving the flag unset for the real call that
    // follows.
    maybeShowPrivacyNotice(config, nullptr);
    EXPECT_FALSE(config.current().PrivacyNoticeSeen) << "without a start-up context nothing happens";

    maybeShowPrivacyNotice(config, &context);
    ASSERT_EQ(context.operations(), std::vector<std::string>{"message:About device fingerprinting"});
    ASSERT_EQ(context.fileWhenShown.size(), 1u);
    Json saved = Json::parse(context.fileWhenShown[0], nullptr, false);
    EXPECT_EQ(saved.value("privacy_notice_seen", false), true)
        << "the flag must be saved before the dialog opens: " << context.fileWhenShown[0];
    // A second call on the same store finds the flag set and opens nothing.
    maybeShowPrivacyNotice(config, &context);
    EXPECT_EQ(context.operations().size(), 1u);
  }
  {
    // A new store reading the same file stands for a restart; the saved flag keeps the dialog from
    // opening.
    ConfigStore later{tokenItem, spotifyItem};  // the next run
    later.loadConfig();
    maybeShowPrivacyNotice(later, &context);
    EXPECT_EQ(context.operations().size(), 1u);
  }
  // Deleting the file clears the flag, so a store loaded afterwards shows the notice again and the
  // count reaches two.
  std::filesystem::remove(home.root() / "config.json");
  ConfigStore fresh{tokenItem, spotifyItem};
  fresh.loadConfig();
  maybeShowPrivacyNotice(fresh, &context);
  EXPECT_EQ(context.operations().size(), 2u);
}

}  // namespace
}  // namespace talvo::desktop
