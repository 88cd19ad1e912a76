// Every method of App that the page may call, by the name the page uses:
// App's own table, then the tables of the areas it composes.
#include <iterator>

#include "app/app.h"

namespace talvo {
namespace {

// Takes the area's table by value and moves each of its entries onto the end of table, keeping
// their order. No names are checked or removed, so the result is a plain concatenation.
void append(shell::MethodTable& table, shell::MethodTable more) {
  table.insert(table.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

// The binder holds *this, and each entry pairs the name the page calls with a member of App. Here
// each page name is spelled exactly like the C++ method it reaches.
shell::MethodTable App::boundMethods() {
  shell::MethodBinder<App> bind(*this);
  shell::MethodTable table{
      bind("CheckForUpdate", &App::CheckForUpdate),
      bind("ConsumeDeepLink", &App::ConsumeDeepLink),
      bind("GetLauncherStatus", &App::GetLauncherStatus),
      bind("IsGameRunning", &App::IsGameRunning),
      bind("LastTab", &App::LastTab),
      bind("LoadConfig", &App::LoadConfig),
      bind("Login", &App::Login),
      bind("Logout", &App::Logout),
      bind("OpenExternal", &App::OpenExternal),
      bind("OpenWithHandoff", &App::OpenWithHandoff),
      bind("PerformSelfUpdate", &App::PerformSelfUpdate),
      bind("PlayGame", &App::PlayGame),
      bind("PollBrowserPair", &App::PollBrowserPair),
      bind("PurgeClientCache", &App::PurgeClientCache),
      bind("PurgeClientJar", &App::PurgeClientJar),
      bind("Register", &App::Register),
      bind("RunPostLoginFlow", &App::RunPostLoginFlow),
      bind("RequestClose", &App::RequestClose),
      bind("RevalidateStoredToken", &App::RevalidateStoredToken),
      bind("SaveAppearanceTheme", &App::SaveAppearanceTheme),
      bind("SaveSettings", &App::SaveSettings),
      bind("SetLastTab", &App::SetLastTab),
      bind("ShowWindow", &App::ShowWindow),
      bind("StartBrowserPair", &App::StartBrowserPair),
      bind("StopGame", &App::StopGame),
      bind("VerifyPoll", &App::VerifyPoll),
      bind("VerifyStart", &App::VerifyStart),
      bind("VerifyTwoFA", &App::VerifyTwoFA),
      bind("Version", &App::Version),
  };
  // A new area adds one line here; its methods stay in its own table.
  append(table, account_.boundMethods());
  // permissions_ is also handed out through permissions(); here its methods are exposed to the
  // page as well.
  append(table, permissions_.boundMethods());
  append(table, desktop_.boundMethods());
  append(table, news_.boundMethods());
  // server_ was built with a callback into openInspector, so some of its bound methods can reach
  // App through that callback.
  append(table, server_.boundMethods());
  append(table, mapEditors_.boundMethods());
  append(table, spotify_.boundMethods());
  append(table, studio_.boundMethods());
  append(table, npcs_.boundMethods());
  append(table, definitions_.boundMethods());
  append(table, stores_.boundMethods());
  append(table, textures_.boundMethods());
  // Areas that were given the context() callback only see a shell context once startup() has
  // stored it.
  append(table, sprites_.boundMethods());
  append(table, repack_.boundMethods());
  append(table, drops_.boundMethods());
  append(table, placements_.boundMethods());
  append(table, support_.boundMethods());
  // logs_ comes last, so its entries end up at the end of the combined table.
  append(table, logs_.boundMethods());
  // Returned by value. Each call builds the whole table again, calling every area's boundMethods()
  // in the order above, with App's own entries first.
  return table;
}

}  // namespace talvo
