// What is playing on the user's active Spotify device, as the page sees it,
// and its decoding from the Web API's player state. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace talvo::desktop {

// Written keys: "is_playing" and "has_active" always; "title", "artist",
// "album", "album_art_url", "duration_ms", "progress_ms", "device",
// "volume_pct", "track_url" only when not empty or 0.
struct SpotifyTrack {
  bool IsPlaying = false;
  bool HasActive = false;  // the playing item has a name
  std::string Title;
  std::string Artist;  // every artist's name, joined with ", "
  std::string Album;
  std::string AlbumArtURL;  // the image at count / 2 of the album's images
  int64_t DurationMs = 0;
  int64_t ProgressMs = 0;
  std::string Device;
  int64_t VolumePct = 0;
  std::string TrackURL;
  bool operator==(const SpotifyTrack&) const = default;
};

void to_json(Json& json, const SpotifyTrack& track);

// The player state of GET /v1/me/player. Missing keys, nulls and values of
// another type leave the field empty; a body that isn't a JSON object fails
// with "parse player state: …".
Result<SpotifyTrack> decodeSpotifyTrack(std::string_view body);

}  // namespace talvo::desktop
