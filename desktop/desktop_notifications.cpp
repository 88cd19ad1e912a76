/*
 * Sends toasts as freedesktop Notify calls on the session bus with GDBus. Each send opens the bus
 * synchronously, makes all four texts valid UTF-8, builds the argument tuple and waits for the
 * reply. The small deleter structs give every GLib object an owner, so each early return frees
 * whatever was already made.
 */
#include "desktop/desktop_notifications.h"

#include <gio/gio.h>
#include <stdlib.h>

#include <memory>

#include "app/config/launcher_log.h"
#include "desktop/app_icon_files.h"
#include "desktop/app_icon_season.h"

namespace talvo::desktop {
namespace {

constexpr int kCallTimeoutMs = 5000;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
struct GVariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct GFree {
  void operator()(char* text) const { g_free(text); }
};

// D-Bus strings must be UTF-8; texts from native callers might not be.
std::unique_ptr<char, GFree> validUtf8(const std::string& text) {
  return std::unique_ptr<char, GFree>(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
}

}  // namespace

Status sendDesktopNotification(const Toast& toast) {
  const char* address = ::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || *address == '\0') return Error("no session bus");
  GError* raw = nullptr;
  std::unique_ptr<GDBusConnection, GObjectUnref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  std::unique_ptr<GError, GErrorFree> error(raw);
  if (!bus) return Error(std::string("session bus: ") + (error ? error->message : "unavailable"));

  auto app = validUtf8(toast.appName);
  auto icon = validUtf8(toast.iconPath);
  auto title = validUtf8(toast.title);
  auto body = validUtf8(toast.body);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Floating: the call takes ownership of the argument tuple.
  GVariant* arguments =
      g_variant_new("(susssasa{sv}i)", app.get(), 0u, icon.get(), title.get(), body.get(), &actions, &hints, -1);
  // A GError out-parameter must start null; any earlier error is already owned by error.
  raw = nullptr;
  std::unique_ptr<GVariant, GVariantUnref> reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify", arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &raw));
  // reset frees any earlier error before taking the new one.
  error.reset(raw);
  if (!reply) return Error(std::string("Notify: ") + (error ? error->message : "no answer"));
  return okStatus();
}

void showToast(const std::string& title, const std::string& body) {
  // The icon follows the season at the moment each toast is sent, so it changes on the season's
  // first day without a restart.
  Toast toast{"Talvo Launcher", title, body, appIconPath(currentAppIconSeason(), "png").string()};
  if (Status sent = sendDesktopNotification(toast); !sent) logLine("toast: " + sent.message());
}

}  // namespace talvo::desktop
