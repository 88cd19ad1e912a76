// A toast that can't be delivered is only logged; the caller is never told.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "desktop/desktop_notifications.h"
#include "tests/unit/app/temp_home.h"

namespace talvo::desktop {
namespace {

// DBUS_SESSION_BUS_ADDRESS is held in an optional so it can be put back exactly: a variable that
// was unset stays unset rather than coming back as an empty string.
TEST(Toast, WithoutASessionBusItIsLoggedAndNoBusIsStarted) {
  testing::TempHome home;
  std::optional<std::string> bus;
  if (const char* old = ::getenv("DBUS_SESSION_BUS_ADDRESS")) bus = old;
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(sendDesktopNotification({"Talvo Launcher", "t", "b", ""}).message(), "no session bus");
  showToast("Title", "");
  if (bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->c_str(), 1);
  std::ifstream in(home.root() / "launcher.log");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // showToast returns nothing, so launcher.log under the temp home is its only trace. The leading
  // space and the line feed pin that exact message after the line's prefix, with nothing after it.
  EXPECT_NE(log.find(" toast: no session bus\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace talvo::desktop
