/*
 * Forwards the texture editor's calls to the services' texture endpoints and writes exports to a
 * file the user picks. Each slot method first builds its URL through endpoint(), which checks the
 * session token and the slot and returns that error before anything is sent. Each request is then
 * given the session token and an answer table from texture_records.h. CacheExportTexture instead
 * checks the page's data with textureExportBytes before it opens a save dialog through the shell
 * context.
 */
#include "studio/texture_area.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "app/config/atomic_file.h"
#include "service/request_operations.h"
#include "studio/studio_requests.h"
#include "studio/studio_urls.h"
#include "studio/texture_export.h"
#include "studio/texture_records.h"

namespace talvo::studio {
namespace {

// Only preview and publish wait this long; the other requests use kReadTimeout or the operation
// timeout.
constexpr Seconds kPlanTimeout{15};
constexpr int64_t kDefaultBrowsePer = 60;
constexpr int64_t kMaxBrowsePer = 120;

std::string upper(std::string text) {
  // The lambda takes unsigned char because std::toupper is undefined for negative char values
  // other than EOF. For example, "png" becomes "PNG" for the dialog's filter label.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

Result<std::string> textureEndpoint(const std::string& token, int64_t slot) {
  // The token is checked first, so a signed-out call with a bad slot reports "not signed in".
  if (token.empty()) return Error("not signed in");
  if (!isTextureSlot(slot)) return Error("invalid texture slot");
  return studioURL("/admin/cache/textures/" + std::to_string(slot));
}

Result<std::string> TextureArea::endpoint(int64_t slot) const { return textureEndpoint(session_.token(), slot); }

Result<Json> TextureArea::CacheBrowseTextures(std::string search, std::string filter, int64_t page, int64_t per) {
  std::string token = session_.token();
  if (token.empty()) return Error("not signed in");
  // A page of 0 becomes 1. A per of 0 or 121 becomes 60, and a per of 120 is kept, a narrower
  // range than pageRule's.
  if (page <= 0) page = 1;
  if (per < 1 || per > kMaxBrowsePer) per = kDefaultBrowsePer;
  // Empty search and filter are still sent as "search=" and "filter=". formQuery orders the keys
  // filter, page, per, search.
  QueryFields query{
      {"search", search}, {"filter", filter}, {"page", std::to_string(page)}, {"per", std::to_string(per)}};
  return getRecord(studioURL("/admin/cache/textures?" + formQuery(std::move(query))), token, kReadTimeout, kMiB,
                   records::kTextureList);
}

Result<Json> TextureArea::CacheGetTexture(int64_t slot) {
  auto url = endpoint(slot);
  if (!url) return url.error();
  return getRecord(*url, session_.token(), kReadTimeout, kMiB, records::kTextureDetail);
}

Result<std::string> TextureArea::CacheFetchTexturePng(int64_t slot, bool live) {
  auto url = endpoint(slot);
  if (!url) return url.error();
  auto bytes = service::getRaw(*url + "/image.png?live=" + (live ? "true" : "false"), session_.token());
  if (!bytes) return bytes.error();
  // The answer is taken as the raw image bytes, and the result is the data URL prefix followed by
  // their Base64 text.
  return std::string(kPngDataURLPrefix) + base64(*bytes);
}

Result<Json> TextureArea::CacheSaveTexture(int64_t slot, std::string revision, Json fields, std::string png) {
  auto url = endpoint(slot);
  if (!url) return url.error();
  // A fields value that is not an object (null, an array, a number) is sent as {} instead of as
  // given.
  if (!fields.is_object()) fields = Json::object();
  Json body{{"revision", revision}, {"fields", fields}, {"png", png}};
  return putRecord(*url, body, session_.token(), records::kTextureDetail);
}

Result<Json> TextureArea::CacheDiscardTexture(int64_t slot, std::string revision) {
  auto url = endpoint(slot);
  if (!url) return url.error();
  const Json body{{"revision", revision}};
  // The revision travels in the body of a DELETE to "<slot>/draft", and the answer is shaped by
  // the detail table, as a save's is.
  auto bytes =
      service::exchangeJSON("DELETE", *url + "/draft", &body, session_.token(), service::kOperationTimeout, kMiB);
  if (!bytes) return bytes.error();
  return shapeAnswer(std::move(*bytes), records::kTextureDetail);
}

Result<Json> TextureArea::CachePreviewTexture(int64_t slot, std::string revision) {
  auto url = endpoint(slot);
  if (!url) return url.error();
  return postRecord(*url + "/preview", Json{{"revision", revision}}, session_.token(), kPlanTimeout, kMiB,
                    records::kTexturePlan);
}

Result<Json> TextureArea::CachePublishTexture(int64_t slot, std::string planToken) {
  auto url = endpoint(slot);
  if (!url) return url.error();
  return postRecord(*url + "/publish", Json{{"confirm", true}, {"plan_token", planToken}}, session_.token(),
                    kPlanTimeout, kMiB, records::kTexturePublishResult);
}

Result<std::string> TextureArea::CacheExportTexture(int64_t slot, std::string kind, std::string data) {
  // Either an empty ContextSource or one that yields null ends the export here, before any check
  // or dialog.
  shell::ShellContext* ctx = context_ ? context_() : nullptr;
  if (ctx == nullptr) return Error("no window context");
  // The data is checked before the dialog, so a bad export fails without asking the user for a
  // path.
  auto bytes = textureExportBytes(slot, kind, data);
  if (!bytes) return bytes.error();

  shell::SaveDialogOptions options;
  options.title = "Export texture";
  options.defaultFilename = "texture-" + std::to_string(slot) + "." + kind;
  // The dialog offers only the kind's own extension: kind "png" gives "PNG files" with "*.png".
  options.filters = {{upper(kind) + " files", "*." + kind}};
  auto chosen = ctx->saveFileDialog(options);
  if (!chosen) return chosen.error();
  // chosen holds an error, a cancellation (an empty optional) or the path. A cancellation is
  // returned as a successful "".
  if (!chosen->has_value()) return std::string();
  const std::string& target = **chosen;
  // An exported texture is for the user to share, not a private launcher
  // file; the mode is set before the rename so a failure leaves nothing.
  if (Status written = writeLauncherFile(target, *bytes, 0644); !written) return written.error();
  return target;
}

shell::MethodTable TextureArea::boundMethods() {
  shell::MethodBinder<TextureArea> bind(*this);
  // Each page-facing name is the member's own name, listed alphabetically.
  return {
      bind("CacheBrowseTextures", &TextureArea::CacheBrowseTextures),
      bind("CacheDiscardTexture", &TextureArea::CacheDiscardTexture),
      bind("CacheExportTexture", &TextureArea::CacheExportTexture),
      bind("CacheFetchTexturePng", &TextureArea::CacheFetchTexturePng),
      bind("CacheGetTexture", &TextureArea::CacheGetTexture),
      bind("CachePreviewTexture", &TextureArea::CachePreviewTexture),
      bind("CachePublishTexture", &TextureArea::CachePublishTexture),
      bind("CacheSaveTexture", &TextureArea::CacheSaveTexture),
  };
}

}  // namespace talvo::studio
