// Every method of App that the page may call, by the name the page uses.
#include "app/app.h"

namespace talvo {

shell::MethodTable App::boundMethods() {
  shell::MethodBinder<App> bind(*this);
  return {
      bind("CheckForUpdate", &App::CheckForUpdate),
      bind("GetLauncherStatus", &App::GetLauncherStatus),
      bind("LastTab", &App::LastTab),
      bind("LoadConfig", &App::LoadConfig),
      bind("PerformSelfUpdate", &App::PerformSelfUpdate),
      bind("RequestClose", &App::RequestClose),
      bind("SaveAppearanceTheme", &App::SaveAppearanceTheme),
      bind("SaveSettings", &App::SaveSettings),
      bind("SetLastTab", &App::SetLastTab),
      bind("ShowWindow", &App::ShowWindow),
      bind("Version", &App::Version),
  };
}

}  // namespace talvo
