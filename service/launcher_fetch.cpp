/*
 * Fetches the launcher document from the API origin. The strict fetch reads the reduced record and
 * refuses redirects and non-200 statuses. The full fetch goes through getJSONWithLimit. Both cap
 * the body at kMiB.
 */
#include "service/launcher_fetch.h"

#include "build_settings.h"
#include "service/request_headers.h"
#include "service/talvo_transport.h"

namespace talvo::service {

std::string launcherAPIBase() { return std::string(build::kApiOrigin) + "/api/launcher"; }

Result<launcherPayload> fetchLauncherAPI(Timeout deadline) {
  HttpRequest request;
  request.url = launcherAPIBase();
  request.headers.set("User-Agent", clientUserAgent());
  request.headers.set("Accept", kAcceptJson);
  request.timeout = deadline;
  request.bodyLimit = kMiB;
  Result<HttpResponse> response = talvoTransport().RoundTrip(request);
  if (!response) return response.error();
  // The request keeps followRedirects on, so any followed redirect rejects the result even when
  // the final answer is 200.
  if (response->redirectCount > 0) return Error("launcher API redirects are not permitted");
  if (response->status == 200) {
    if (response->readError) return *response->readError;
    return decodeJSON<launcherPayload>(response->body);
  }
  // Example: a 503 whose body was cut off gives that read error wrapped with "api status 503".
  // Without a read error, the result is just that text.
  std::string context = "api status " + std::to_string(response->status);
  if (response->readError) return response->readError->wrap(context);
  return Error(context);
}

Result<LauncherPayloadFull> fetchLauncherAPIFull(Timeout timeout) {
  return getJSONWithLimit<LauncherPayloadFull>(launcherAPIBase(), "", timeout, kMiB);
}

}  // namespace talvo::service
