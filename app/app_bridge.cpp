// The client bridge of App: its hooks reach the session state and the window
// only while App exists, since the bridge's tasks live on after it.
#include "app/app.h"
#include "service/launcher_fetch.h"
#include "service/request_operations.h"

namespace talvo {

std::shared_ptr<session::IpcBridge> App::makeBridge() {
  std::shared_ptr<Liveness> live = liveness_;
  return std::make_shared<session::IpcBridge>(session::IpcBridge::Hooks{
      .bearerToken =
          [this, live] {
            std::string token;
            live->run([&] { token = session_.token(); });
            return token;
          },
      .signedInUserId =
          [this, live] {
            std::int64_t id = 0;
            live->run([&] { id = session_.user().ID; });
            return id;
          },
      .sendIngest =
          [](const Json& body, const std::string& token) {
            return service::postJSONWithLimit(service::launcherAPIBase() + "/log-ingest", body, token,
                                              std::chrono::seconds(15), service::kMiB);
          },
      .emit =
          [this, live](const std::string& event, const Json& payload) {
            live->run([&] {
              if (auto* ctx = context()) ctx->emit(event, payload);
            });
          },
  });
}

}  // namespace talvo
