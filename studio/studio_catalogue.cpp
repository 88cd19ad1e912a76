// The catalogue's reads and writes: items, locs and sequences (TOML
// definitions), interfaces (JSON definitions), models, textures, animation
// archives and media sprites.
#include "service/request_operations.h"
#include "studio/studio_area.h"
#include "studio/studio_records.h"
#include "studio/studio_requests.h"
#include "studio/studio_urls.h"

namespace talvo::studio {
namespace {

// Every list goes to "/admin/cache/<collection>?<query>" under the launcher API base; the
// collection names passed in are fixed literals, and the query is whatever formQuery makes of the
// fields, in their order.
std::string listURL(const std::string& collection, const QueryFields& query) {
  return studioURL("/admin/cache/" + collection + "?" + formQuery(query));
}

// The id becomes a plain decimal segment and the suffix follows it directly: itemURL("models", 7,
// ".dat") ends in "/admin/cache/models/7.dat", and an unchecked -3 gives "/-3".
std::string itemURL(const std::string& collection, int64_t id, const char* suffix = "") {
  return studioURL("/admin/cache/" + collection + "/" + std::to_string(id) + suffix);
}

// The rejection text for a negative number: invalid("archive", -2) gives "invalid archive -2".
Error invalid(const char* what, int64_t value) {
  return Error(std::string("invalid ") + what + " " + std::to_string(value));
}

// Takes the token the caller already read and checks only it; page, per and search go through
// pagedSearch, and every list is read with the 10-second, 1 MiB read limits.
Result<Json> listPaged(const Result<std::string>& bearer, const std::string& collection, const std::string& search,
                       int64_t page, int64_t per, Shape shape) {
  if (!bearer) return bearer.error();
  return getRecord(listURL(collection, pagedSearch(search, page, per)), *bearer, kReadTimeout, kMiB, shape);
}

// The token is checked before the id, so without a sign-in a negative id still fails with "not
// signed in"; id 0 is accepted.
Result<Json> getDefinition(const Result<std::string>& bearer, const std::string& collection, int64_t id) {
  if (!bearer) return bearer.error();
  if (id < 0) return invalid("id", id);
  return getRecord(itemURL(collection, id), *bearer, kReadTimeout, kMiB, records::kItemDetail);
}

// The TOML travels as the "toml" member of a JSON body; an empty one is refused after the token
// and id checks, and the answer's "fields" is passed through leniently.
Result<Json> saveDefinition(const Result<std::string>& bearer, const std::string& collection, int64_t id,
                            const std::string& toml) {
  if (!bearer) return bearer.error();
  if (id < 0) return invalid("id", id);
  if (toml.empty()) return Error("empty TOML");
  return putRecord(itemURL(collection, id), Json{{"toml", toml}}, *bearer, records::kSaveResult);
}

}  // namespace

// Items, locs, sequences and models differ only in the collection name and share the kItemList
// reply shape.
Result<Json> StudioArea::CacheListItems(std::string search, int64_t page, int64_t per) {
  return listPaged(token(), "items", search, page, per, records::kItemList);
}
Result<Json> StudioArea::CacheGetItem(int64_t id) { return getDefinition(token(), "items", id); }
Result<Json> StudioArea::CacheSaveItem(int64_t id, std::string toml) {
  return saveDefinition(token(), "items", id, toml);
}

// Built locally with no request, sign-in or check: id 42 gives "/_talvo/item-icons/42.png", and a
// negative id gives "-1.png".
std::string StudioArea::CacheItemIconURL(int64_t id) { return "/_talvo/item-icons/" + std::to_string(id) + ".png"; }

Result<Json> StudioArea::CacheListLocs(std::string search, int64_t page, int64_t per) {
  return listPaged(token(), "locs", search, page, per, records::kItemList);
}
Result<Json> StudioArea::CacheGetLoc(int64_t id) { return getDefinition(token(), "locs", id); }
Result<Json> StudioArea::CacheSaveLoc(int64_t id, std::string toml) {
  return saveDefinition(token(), "locs", id, toml);
}

Result<Json> StudioArea::CacheListSeqs(std::string search, int64_t page, int64_t per) {
  return listPaged(token(), "seqs", search, page, per, records::kItemList);
}
Result<Json> StudioArea::CacheGetSeq(int64_t id) { return getDefinition(token(), "seqs", id); }
Result<Json> StudioArea::CacheSaveSeq(int64_t id, std::string toml) {
  return saveDefinition(token(), "seqs", id, toml);
}

// The reply is handed on as getRaw returns it, with no record shaping, which is why the result is
// text rather than Json.
Result<std::string> StudioArea::CacheFetchAnimArchive(int64_t archive) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  if (archive < 0) return invalid("archive", archive);
  return service::getRaw(itemURL("anim-frames", archive), *bearer);
}

Result<std::string> StudioArea::CacheSeqUsedBy(int64_t seq) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  if (seq < 0) return invalid("seq", seq);
  return service::getRaw(itemURL("seq-usedby", seq), *bearer);
}

// Filters are appended after the paging fields only when set: an empty parent or type is left out,
// and topLevel false sends nothing rather than "0".
Result<Json> StudioArea::CacheListInterfaces(std::string search, std::string parent, std::string type, bool topLevel,
                                             int64_t page, int64_t per) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  QueryFields query = pagedSearch(search, page, per);
  if (!parent.empty()) query.emplace_back("parent", parent);
  if (!type.empty()) query.emplace_back("type", type);
  if (topLevel) query.emplace_back("top_level", "1");
  return getRecord(listURL("interfaces", query), *bearer, kReadTimeout, kMiB, records::kInterfaceList);
}

// Interface ids are not checked here: the services answer for any id, and a
// negative one still travels as a plain decimal path segment.
Result<Json> StudioArea::CacheGetInterface(int64_t id) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return getRecord(itemURL("interfaces", id), *bearer, kReadTimeout, kMiB, records::kInterfaceDetail);
}

// The id is unchecked, as in CacheGetInterface, while the reply uses the strict save shape, so a
// "fields" that is not an object fails the call, unlike the TOML saves.
Result<Json> StudioArea::CacheSaveInterface(int64_t id, std::string json) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  if (json.empty()) return Error("empty json");
  return putRecord(itemURL("interfaces", id), Json{{"json", json}}, *bearer, records::kSaveResultStrict);
}

Result<Json> StudioArea::CacheListModels(std::string search, int64_t page, int64_t per) {
  return listPaged(token(), "models", search, page, per, records::kItemList);
}

// No id check here, unlike CacheFetchModelRawBase64, which refuses a negative id before fetching.
Result<Json> StudioArea::CacheGetModel(int64_t id) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  return getRecord(itemURL("models", id), *bearer, kReadTimeout, kMiB, records::kModelDetail);
}

Result<std::string> StudioArea::CacheFetchModelRawBase64(int64_t id) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  if (id < 0) return invalid("id", id);
  auto bytes = service::getRaw(itemURL("models", id, ".dat"), *bearer);
  if (!bytes) return bytes.error();
  // A fetch error is returned as is; only fetched bytes are encoded, e.g. 4 bytes become 8
  // characters ending in two "=".
  return base64(*bytes);
}

// Textures take the page and per as given, and always a search key.
Result<Json> StudioArea::CacheListTextures(std::string search, int64_t page, int64_t per) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  QueryFields query{{"page", std::to_string(page)}, {"per", std::to_string(per)}, {"search", search}};
  return getRecord(listURL("textures", query), *bearer, kReadTimeout, kMiB, records::kItemList);
}

// Checks run token, then emptiness, then dot segment; the name is escaped as one path segment, and
// the bytes go into a fixed PNG data URL without being inspected.
Result<std::string> StudioArea::CacheFetchMediaSpritePng(std::string name) {
  auto bearer = token();
  if (!bearer) return bearer.error();
  if (name.empty()) return Error("empty sprite name");
  if (isDotSegment(name)) return Error("invalid sprite name");
  auto bytes = service::getRaw(studioURL("/admin/cache/media-sprites/" + pathSegment(name)), *bearer);
  if (!bytes) return bytes.error();
  return "data:image/png;base64," + base64(*bytes);
}

}  // namespace talvo::studio
