#include "shell/gtk/window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace talvo::shell {
namespace {

// A PNG of the given size, opaque, in one colour.
std::string png(int width, int height) {
  GdkPixbuf* art = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(art, 0x3366ccff);
  gchar* bytes = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(art, &bytes, &size, "png", nullptr, nullptr));
  std::string encoded(bytes, size);
  g_free(bytes);
  g_object_unref(art);
  return encoded;
}

TEST(WindowIcons, ScalesTheArtDownToTheWindowManagersSizesNeverUp) {
  struct Case {
    int width, height;
    const char* sizes;
  };
  const Case cases[] = {
      {512, 512, "128x128 64x64 48x48 32x32 16x16"},  // the season's art
      {512, 256, "128x64 64x32 48x24 32x16 16x8"},    // the aspect stays
      {100, 100, "100x100 64x64 48x48 32x32 16x16"},  // small art is the largest icon
      {64, 64, "64x64 48x48 32x32 16x16"},            // and never comes twice
      {12, 12, "12x12"},                              // never scaled up
  };
  for (const Case& c : cases) {
    auto icons = WindowIcons::fromPng(png(c.width, c.height));
    ASSERT_NE(icons, nullptr) << c.width << "x" << c.height;
    EXPECT_EQ(icons->sizes(), c.sizes) << c.width << "x" << c.height;
  }
}

TEST(WindowIcons, ReadsAFileAndRefusesWhatIsNoImage) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("window-icon-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string file = (dir / "winter.png").string();
  std::string bytes = png(512, 512);
  ASSERT_TRUE(g_file_set_contents(file.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr));

  auto icons = WindowIcons::fromFile(file);
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(icons->sizes(), "128x128 64x64 48x48 32x32 16x16");

  EXPECT_EQ(WindowIcons::fromFile((dir / "missing.png").string()), nullptr);
  EXPECT_EQ(WindowIcons::fromPng("not a picture"), nullptr);
  EXPECT_EQ(WindowIcons::fromPng(""), nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace talvo::shell
