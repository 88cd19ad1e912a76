// The preparation flow the page starts after every sign-in.
#include "app/app.h"
#include "app/preparation_flow.h"

namespace talvo {

Status App::RunPostLoginFlow() {
  runPreparationFlow(context(), launcherPreparationWork());
  return okStatus();
}

}  // namespace talvo
