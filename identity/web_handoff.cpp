/*
 * Opens site pages in the browser. It prefers a single-sign-on link that the services mint for the
 * session's token and falls back to the web origin followed by the path. The path check runs
 * before any request, so a refused target sends nothing and opens nothing.
 */
#include "identity/web_handoff.h"

#include "app/config/launcher_log.h"
#include "build_settings.h"
#include "identity/browser_open.h"
#include "identity/json_read.h"
#include "identity/sign_in_requests.h"
#include "service/request_operations.h"

namespace talvo::identity {
namespace {

// The services' answer: "url", "expires_in" (seconds).
struct SsoMintResponse {
  std::string URL;
  int64_t ExpiresIn = 0;
};

void from_json(const Json& json, SsoMintResponse& response) {
  if (!json_read::isRecord(json)) return;
  json_read::string(json, "url", response.URL);
  json_read::int64(json, "expires_in", response.ExpiresIn);
}

constexpr size_t kMaxSitePathBytes = 2048;

}  // namespace

bool isWebSitePath(std::string_view target) {
  if (target.empty() || target.size() > kMaxSitePathBytes || target[0] != '/') return false;
  // Rejects "//host/x", which appended to the origin would read as a new authority; "/" alone
  // passes.
  if (target.size() > 1 && target[1] == '/') return false;
  for (char c : target) {
    // Cast so UTF-8 bytes above 0x7f compare as large values and pass, while bytes below 0x20 and
    // DEL fail.
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

Status OpenWithHandoff(SessionState& session, const std::string& target) {
  if (target.empty()) return okStatus();
  if (!isWebSitePath(target)) return Error(kRefusingNonSitePath);
  // Built before the token check because every path except a successful mint opens it.
  std::string fallback = std::string(build::kWebOrigin) + target;
  // An empty token means signed out and skips the mint request.
  if (std::string token = session.token(); !token.empty()) {
    auto minted = service::postJSONWithLimit<SsoMintResponse>(launcherURL("/sso/mint"), Json{{"target", target}}, token,
                                                              std::chrono::seconds(15), service::kMiB);
    if (!minted) {
      logLine("sso-mint failed, opening fallback: " + minted.message());
    } else if (!minted->URL.empty()) {
      return openBrowser(minted->URL);
    }
  }
  return openBrowser(fallback);
}

}  // namespace talvo::identity
