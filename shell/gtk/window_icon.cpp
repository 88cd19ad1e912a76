#include "shell/gtk/window_icon.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>

namespace talvo::shell {
namespace {

// X11 hands every window icon to the window manager as 32-bit pixels in
// 64-bit words: the 512-pixel art alone is a 2 MB property, which costs the
// X server and the main thread about 15 ms at every start. Taskbars and
// window switchers draw the small sizes; the desktop entry's icon comes
// from the icon theme, in full size.
constexpr std::array<int, 5> kSizes = {128, 64, 48, 32, 16};

}  // namespace

std::shared_ptr<const WindowIcons> WindowIcons::scaledFrom(GdkPixbuf* art) {
  GList* icons = nullptr;
  // Art no larger than the largest size is the largest icon as it is.
  if (std::max(gdk_pixbuf_get_width(art), gdk_pixbuf_get_height(art)) <= kSizes.front()) {
    icons = g_list_append(icons, g_object_ref(art));
  }
  GdkPixbuf* previous = art;
  for (int size : kSizes) {
    int width = gdk_pixbuf_get_width(previous);
    int height = gdk_pixbuf_get_height(previous);
    int longer = std::max(width, height);
    if (longer <= size) continue;  // never scaled up
    // Each size is made from the one before; scaling down, the bilinear
    // filter averages the source pixels each new pixel covers.
    GdkPixbuf* icon = gdk_pixbuf_scale_simple(previous, std::max(1, width * size / longer),
                                              std::max(1, height * size / longer), GDK_INTERP_BILINEAR);
    if (icon == nullptr) break;
    icons = g_list_append(icons, icon);
    previous = icon;
  }
  return std::shared_ptr<const WindowIcons>(new WindowIcons(icons));
}

std::shared_ptr<const WindowIcons> WindowIcons::fromPng(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  std::shared_ptr<const WindowIcons> icons;
  bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  if (gdk_pixbuf_loader_close(loader, nullptr) && read) {
    if (GdkPixbuf* art = gdk_pixbuf_loader_get_pixbuf(loader)) icons = scaledFrom(art);
  }
  g_object_unref(loader);
  return icons;
}

std::shared_ptr<const WindowIcons> WindowIcons::fromFile(const std::string& path) {
  GdkPixbuf* art = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (art == nullptr) return nullptr;
  auto icons = scaledFrom(art);
  g_object_unref(art);
  return icons;
}

WindowIcons::~WindowIcons() { g_list_free_full(icons_, g_object_unref); }

void WindowIcons::apply(GtkWindow* window) const { gtk_window_set_icon_list(window, icons_); }

std::string WindowIcons::sizes() const {
  std::string text;
  for (GList* item = icons_; item != nullptr; item = item->next) {
    auto* icon = static_cast<GdkPixbuf*>(item->data);
    if (!text.empty()) text += ' ';
    text += std::to_string(gdk_pixbuf_get_width(icon)) + "x" + std::to_string(gdk_pixbuf_get_height(icon));
  }
  return text;
}

}  // namespace talvo::shell
