// The launcher window's icon as the window manager gets it: the season's art
// scaled down to the sizes taskbars and window switchers draw.
#pragma once

#include <memory>
#include <string>

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GList GList;
typedef struct _GtkWindow GtkWindow;

namespace talvo::shell {

class WindowIcons {
 public:
  // Null when the bytes or the file are not an image GdkPixbuf can read.
  // Either may run on any thread; apply() runs on the main thread.
  static std::shared_ptr<const WindowIcons> fromPng(const std::string& bytes);
  static std::shared_ptr<const WindowIcons> fromFile(const std::string& path);

  ~WindowIcons();
  WindowIcons(const WindowIcons&) = delete;
  WindowIcons& operator=(const WindowIcons&) = delete;

  void apply(GtkWindow* window) const;
  // The icons' sizes as "WxH", largest first, blank-separated.
  std::string sizes() const;

 private:
  explicit WindowIcons(GList* icons) : icons_(icons) {}
  static std::shared_ptr<const WindowIcons> scaledFrom(GdkPixbuf* art);

  GList* icons_;  // of GdkPixbuf, each referenced
};

}  // namespace talvo::shell
