/*
 * Reaches the services' sprite groups for the editor. Each method reads the token and checks its
 * arguments. It then builds a URL under the sprite-groups path and makes one request, shaping the
 * answer with a field table below or returning parsed JSON. Keys reach paths unescaped only after
 * isSpriteKey accepts them, or escaped by pathSegment for the group detail. CacheSaveSpriteExport
 * is the one local write: it checks and decodes the export, then asks the shell's save dialog for
 * a path.
 */
#include "studio/sprite_area.h"

#include <exception>

#include "app/config/atomic_file.h"
#include "studio/sprite_rules.h"
#include "studio/studio_records.h"
#include "studio/studio_requests.h"
#include "studio/studio_urls.h"

namespace talvo::studio {
namespace {

// Group detail and live targets get 120 s and up to 32 MiB, while lists are capped at kMiB.
constexpr Seconds kListTimeout{10};
constexpr Seconds kGroupTimeout{120};
constexpr int64_t kGroupLimit = 32 * kMiB;

// Shapes each list entry; an absent "status" is omitted rather than filled.
const Field kGroupListItem[] = {
    {"status", Kind::String, Absent::Omit},
    {"key", Kind::String},
    {"idx", Kind::Int},
    {"archive", Kind::Int},
    {"file", Kind::Int},
    {"frames", Kind::Int},
    {"maxWidth", Kind::Int},
    {"maxHeight", Kind::Int},
};
const Field kGroupList[] = {
    {"total", Kind::Int},
    {"page", Kind::Int},
    {"per", Kind::Int},
    {"items", Kind::RecordList, Absent::Zero, kGroupListItem},
};
// An absent "document" becomes null.
const Field kGroupDetail[] = {
    {"document", Kind::Object, Absent::Null},
    {"revision", Kind::String},
    {"status", Kind::String},
    {"key", Kind::String},
    {"toml", Kind::String},
    {"frames", Kind::IntList},
};
std::string groupsURL(const std::string& rest) { return studioURL("/admin/cache/sprite-groups" + rest); }

// The sprite base of a key (the key is checked, so it needs no escaping).
Result<std::string> spriteEditorEndpoint(const std::string& key) {
  if (!isSpriteKey(key)) return Error("invalid sprite key");
  return groupsURL("/" + key);
}

}  // namespace

Result<std::string> SpriteArea::token() const {
  std::string current = session_.token();
  if (current.empty()) return Error("not signed in");
  return current;
}

Result<Json> SpriteArea::CacheListSpriteGroups(std::string search, int64_t page, int64_t per) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // The services get the page and per from pageRule, with the search form-escaped.
  PageWindow window = pageRule(page, per);
  std::string url = groupsURL("?search=" + formEscape(search) + "&page=" + std::to_string(window.page) +
                              "&per=" + std::to_string(window.per));
  return getRecord(url, *bearer, kListTimeout, kMiB, kGroupList);
}

Result<Json> SpriteArea::CacheGetSpriteGroup(std::string key) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  // pathSegment escapes any other key, so only a dot segment, which would climb the path, is
  // refused here.
  if (key.empty()) return Error("empty key");
  if (isDotSegment(key)) return Error("invalid sprite key");
  return getRecord(groupsURL("/" + pathSegment(key)), *bearer, kGroupTimeout, kGroupLimit, kGroupDetail);
}

Result<std::string> SpriteArea::CacheFetchSpriteGroupFramePng(std::string key, int64_t frame) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  if (key.empty()) return Error("empty key");
  // The key goes into the path as it is, so only a real key may: anything
  // else could name another path of the services.
  if (!isSpriteKey(key)) return Error("invalid sprite key");
  if (frame < 0) return Error("invalid frame " + std::to_string(frame));
  // The PNG bytes come back unparsed and are wrapped into a data URL the page can show directly.
  auto bytes = service::getRaw(groupsURL("/" + key + "/frame/" + std::to_string(frame) + ".png"), *bearer);
  if (!bytes) return bytes.error();
  return "data:image/png;base64," + base64(*bytes);
}

Result<Json> SpriteArea::CacheSpriteLiveTargets(std::string key) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  auto base = spriteEditorEndpoint(key);
  if (!base) return base.error();
  // A GET with no body. A parse failure becomes an error carrying the parser's message, and the
  // parsed answer is not shaped.
  Result<std::string> bytes =
      service::exchangeJSON("GET", *base + "/targets", nullptr, *bearer, kGroupTimeout, kGroupLimit);
  if (!bytes) return bytes.error();
  try {
    return Json::parse(*bytes);
  } catch (const std::exception& failure) {
    return Error(failure.what());
  }
}

Result<EncodedJson> SpriteArea::CacheSpriteEditorAction(std::string key, std::string operation, std::string body) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  auto base = spriteEditorEndpoint(key);
  if (!base) return base.error();
  // Size is checked before parsing, so an oversized body is never parsed. The parse only proves
  // the text is a JSON object; the original text is what gets sent.
  if (body.size() > kMaxSpriteRequestBytes) return Error("sprite request exceeds 32 MiB");
  try {
    if (!Json::parse(body).is_object()) return Error("invalid sprite request: the body is not a JSON object");
  } catch (const std::exception& failure) {
    return Error(std::string("invalid sprite request: ") + failure.what());
  }
  auto route = spriteActionRoute(operation);
  if (!route) return Error("unsupported sprite operation");
  return spriteEditorRequest(route->method, *base + route->suffix, std::move(body), *bearer);
}

Result<std::string> SpriteArea::CacheSaveSpriteExport(std::string name, std::string data) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  if (!isExportName(name)) return Error("invalid export filename");
  if (data.size() > kMaxExportDataLength) return Error("sprite export exceeds 64 MiB");
  // Name, size and data are all checked before the dialog opens, so a bad export never asks the
  // user for a path.
  auto bytes = decodeStandardBase64(data);
  if (!bytes) return bytes.error();
  // An empty ContextSource is treated like one that returns null.
  shell::ShellContext* ctx = context_ ? context_() : nullptr;
  if (ctx == nullptr) return Error("no context");
  shell::SaveDialogOptions options;
  options.title = "Save exported file";
  options.defaultFilename = name;
  auto chosen = ctx->saveFileDialog(options);
  if (!chosen) return chosen.error();
  // A cancelled dialog holds no path, which is success with an empty string rather than an error.
  if (!chosen->has_value()) return std::string();
  if (Status written = writeLauncherFile(**chosen, *bytes); !written) return written.error();
  return **chosen;
}

shell::MethodTable SpriteArea::boundMethods() {
  // Each string is the name the page calls, bound to the member of the same name.
  shell::MethodBinder<SpriteArea> bind(*this);
  return {
      bind("CacheFetchSpriteGroupFramePng", &SpriteArea::CacheFetchSpriteGroupFramePng),
      bind("CacheGetSpriteGroup", &SpriteArea::CacheGetSpriteGroup),
      bind("CacheListSpriteGroups", &SpriteArea::CacheListSpriteGroups),
      bind("CacheSaveSpriteExport", &SpriteArea::CacheSaveSpriteExport),
      bind("CacheSpriteEditorAction", &SpriteArea::CacheSpriteEditorAction),
      bind("CacheSpriteLiveTargets", &SpriteArea::CacheSpriteLiveTargets),
  };
}

}  // namespace talvo::studio
