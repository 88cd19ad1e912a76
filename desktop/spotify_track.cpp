/*
 * Decodes the Web API player state into SpotifyTrack and writes that record back as the page's
 * JSON. Lookups go through member, text and number, which turn missing keys, non-objects and wrong
 * types into null, an empty string or 0. As a result, decoding fails only when the body is not a
 * JSON object.
 */
#include "desktop/spotify_track.h"

namespace talvo::desktop {
namespace {

// Returns a reference to one static null, so chained lookups such as member(member(item, …), …)
// need no checks in between.
const Json& member(const Json& object, const char* key) {
  static const Json kNull;
  if (!object.is_object()) return kNull;
  auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

std::string text(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

int64_t number(const Json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  // Floats are truncated toward zero, so 1234.9 gives 1234.
  if (value.is_number_float()) return static_cast<int64_t>(value.get<double>());
  return 0;
}

template <class T>
void putUnlessEmpty(Json& json, const char* key, const T& value) {
  // Compares against a value-initialized T, so empty strings and zero numbers are left out of the
  // JSON.
  if (value != T{}) json[key] = value;
}

}  // namespace

void to_json(Json& json, const SpotifyTrack& track) {
  json = Json{{"is_playing", track.IsPlaying}, {"has_active", track.HasActive}};
  putUnlessEmpty(json, "title", track.Title);
  putUnlessEmpty(json, "artist", track.Artist);
  putUnlessEmpty(json, "album", track.Album);
  putUnlessEmpty(json, "album_art_url", track.AlbumArtURL);
  putUnlessEmpty(json, "duration_ms", track.DurationMs);
  putUnlessEmpty(json, "progress_ms", track.ProgressMs);
  putUnlessEmpty(json, "device", track.Device);
  putUnlessEmpty(json, "volume_pct", track.VolumePct);
  putUnlessEmpty(json, "track_url", track.TrackURL);
}

Result<SpotifyTrack> decodeSpotifyTrack(std::string_view body) {
  Json state = Json::parse(body, nullptr, false);
  if (state.is_discarded()) return Error("parse player state: invalid JSON");
  if (!state.is_object()) return Error("parse player state: not an object");
  SpotifyTrack track;
  // Only the boolean true counts as playing; the string "true" gives false.
  track.IsPlaying = member(state, "is_playing").is_boolean() && member(state, "is_playing").get<bool>();
  track.ProgressMs = number(member(state, "progress_ms"));
  const Json& device = member(state, "device");
  track.Device = text(member(device, "name"));
  track.VolumePct = number(member(device, "volume_percent"));
  const Json& item = member(state, "item");
  track.Title = text(member(item, "name"));
  track.HasActive = !track.Title.empty();
  const Json& artists = member(item, "artists");
  if (artists.is_array()) {
    for (const Json& artist : artists) {
      // Comparing by address against the first element puts a separator before every later artist,
      // even a nameless one: A, (none), B gives "A, , B".
      if (&artist != &artists.front()) track.Artist += ", ";
      track.Artist += text(member(artist, "name"));
    }
  }
  const Json& album = member(item, "album");
  track.Album = text(member(album, "name"));
  const Json& images = member(album, "images");
  // Picks the middle entry, so with three images the one at index 1 is used.
  if (images.is_array() && !images.empty()) track.AlbumArtURL = text(member(images[images.size() / 2], "url"));
  track.DurationMs = number(member(item, "duration_ms"));
  track.TrackURL = text(member(member(item, "external_urls"), "spotify"));
  return track;
}

}  // namespace talvo::desktop
