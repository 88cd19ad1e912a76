// The texture area: the texture editor's operations on the services' texture
// slots (browse, read, the image, save and discard a draft, preview and
// publish it) and the local export of a texture to a file. App owns one
// TextureArea for its whole life and merges boundMethods() into its table.
//
// Every method runs on the calling (worker) thread. The service methods
// fail with "not signed in" without a token and with "invalid texture slot"
// for a slot outside 0 to 65535, sending nothing then, and otherwise send
// exactly one request with the token read at the start of the call.
// CacheExportTexture sends nothing and needs no sign-in; it blocks its task
// while the save dialog is open. No state is kept between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "identity/session_state.h"
#include "shell/binding.h"
#include "shell/shell_context.h"

namespace talvo::studio {

// The texture base URL of a slot: the API base followed by
// "/admin/cache/textures/<slot>"; "not signed in" without `token`, then
// "invalid texture slot".
Result<std::string> textureEndpoint(const std::string& token, int64_t slot);

class TextureArea {
 public:
  // The shell context, or null while there is no window yet.
  using ContextSource = std::function<shell::ShellContext*()>;

  // `session` must outlive the area.
  TextureArea(identity::SessionState& session, ContextSource context)
      : session_(session), context_(std::move(context)) {}
  TextureArea(const TextureArea&) = delete;
  TextureArea& operator=(const TextureArea&) = delete;

  // "search" and "filter" always travel; a page of 0 or less is 1, a per
  // outside 1 to 120 is 60.
  Result<Json> CacheBrowseTextures(std::string search, std::string filter, int64_t page, int64_t per);
  Result<Json> CacheGetTexture(int64_t slot);
  // The draft image (or with `live` the live one) as a
  // "data:image/png;base64," URL.
  Result<std::string> CacheFetchTexturePng(int64_t slot, bool live);
  // `png` is a PNG data URL, or empty when the image is unchanged.
  Result<Json> CacheSaveTexture(int64_t slot, std::string revision, Json fields, std::string png);
  Result<Json> CacheDiscardTexture(int64_t slot, std::string revision);
  Result<Json> CachePreviewTexture(int64_t slot, std::string revision);
  // An empty token is sent as it is: the services refuse it.
  Result<Json> CachePublishTexture(int64_t slot, std::string planToken);
  // Writes the checked bytes of `data` (textureExportBytes) where the user
  // chooses, mode 0644, through a temporary file renamed into place, so a
  // failed export leaves no file. The saved path, or "" when cancelled.
  Result<std::string> CacheExportTexture(int64_t slot, std::string kind, std::string data);

  shell::MethodTable boundMethods();

 private:
  Result<std::string> endpoint(int64_t slot) const;

  identity::SessionState& session_;
  ContextSource context_;
};

}  // namespace talvo::studio
