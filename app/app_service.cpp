// The launcher-document methods of App.
#include "app/app.h"

namespace talvo {

service::LauncherStatus App::GetLauncherStatus() { return service::GetLauncherStatus(); }

Result<service::UpdateStatus> App::CheckForUpdate() { return service::CheckForUpdate(); }

Status App::PerformSelfUpdate() { return service::PerformSelfUpdate(); }

}  // namespace talvo
