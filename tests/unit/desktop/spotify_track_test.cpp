/*
 * Checks decoding of Spotify's player-state and token replies into SpotifyTrack and
 * SpotifyTokenReply, how a SpotifyTrack is written back out as JSON for the page, and how
 * errorExcerpt shortens error bodies. playerWithImages builds one player-state document in which
 * only the number of album images varies, and tests edit it to reach the edge cases.
 */
#include "desktop/spotify_track.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/spotify_tokens.h"

namespace talvo::desktop {
namespace {

// Image i has a URL ending in i, so the chosen index can be read off the URL.
Json playerWithImages(int count) {
  Json images = Json::array();
  for (int i = 0; i < count; ++i) images.push_back({{"url", "https://i.example/" + std::to_string(i)}});
  return {{"is_playing", true},
          {"progress_ms", 1500},
          {"device", {{"name", "Desk"}, {"volume_percent", 40}}},
          {"item",
           {{"name", "Song"},
            {"duration_ms", 200000},
            {"artists", Json::array({{{"name", "A"}}, {{"name", "B"}}})},
            {"album", {{"name", "Album"}, {"images", images}}},
            {"external_urls", {{"spotify", "https://open.example/t"}}}}}};
}

TEST(SpotifyTrack, DecodesThePlayerState) {
  // Artists are joined with comma and space, the device gives both name and volume, and of three
  // images the one at index 1 is chosen.
  Result<SpotifyTrack> track = decodeSpotifyTrack(playerWithImages(3).dump());
  ASSERT_TRUE(track.ok()) << track.message();
  EXPECT_EQ(Json(*track), Json::parse(R"({"is_playing":true,"has_active":true,"title":"Song","artist":"A, B",
      "album":"Album","album_art_url":"https://i.example/1","duration_ms":200000,"progress_ms":1500,
      "device":"Desk","volume_pct":40,"track_url":"https://open.example/t"})"));
}

TEST(SpotifyTrack, PicksTheMiddleImage) {
  // The middle is index count / 2: 3 gives 1, 4 gives 2, 1 gives 0, and no images give an empty
  // URL.
  const std::vector<std::pair<int, std::string>> cases = {
      {3, "https://i.example/1"}, {1, "https://i.example/0"}, {4, "https://i.example/2"}, {0, ""}};
  for (const auto& [count, url] : cases) {
    Result<SpotifyTrack> track = decodeSpotifyTrack(playerWithImages(count).dump());
    ASSERT_TRUE(track.ok());
    EXPECT_EQ(track->AlbumArtURL, url) << count << " images";
  }
}

TEST(SpotifyTrack, AnItemWithoutNameIsNoActiveSessionAndEmptyFieldsAreLeftOut) {
  // Without an item name there is no active session; a null device and a non-numeric progress are
  // dropped rather than failing the decode, and empty fields are left out of the JSON. Even a
  // default SpotifyTrack still writes is_playing and has_active.
  Json state = playerWithImages(0);
  state["item"].erase("name");
  state["is_playing"] = false;
  state["device"] = nullptr;
  state["progress_ms"] = "soon";
  Result<SpotifyTrack> track = decodeSpotifyTrack(state.dump());
  ASSERT_TRUE(track.ok());
  EXPECT_EQ(Json(*track), Json::parse(R"({"is_playing":false,"has_active":false,"artist":"A, B","album":"Album",
      "duration_ms":200000,"track_url":"https://open.example/t"})"));
  EXPECT_EQ(Json(SpotifyTrack{}), Json::parse(R"({"is_playing":false,"has_active":false})"));
}

TEST(SpotifyTrack, RefusesWhatIsNoObject) {
  // Empty, array, truncated and null bodies all fail with a message starting parse player state: .
  for (const char* body : {"", "[1]", "{\"is_playing\":", "null"}) {
    Result<SpotifyTrack> track = decodeSpotifyTrack(body);
    ASSERT_FALSE(track.ok()) << body;
    EXPECT_EQ(track.message().rfind("parse player state: ", 0), 0u) << track.message();
  }
}

TEST(SpotifyErrorExcerpt, KeepsAtMost4096BytesOnOneLine) {
  // Each line-break byte becomes one space, so CR LF gives two: line one, two spaces, line two,
  // one space. The 10000-byte tail pushes the excerpt past 4096, where it is cut.
  std::string body = "line one\r\nline two\n" + std::string(10000, 'x');
  std::string excerpt = errorExcerpt(body);
  EXPECT_EQ(excerpt.size(), 4096u);
  EXPECT_EQ(excerpt.substr(0, 19), "line one  line two ");
  EXPECT_EQ(excerpt.find('\n'), std::string::npos);
}

TEST(SpotifyTokenReply, DecodesOrNamesWhatIsWrong) {
  Result<SpotifyTokenReply> full = decodeSpotifyTokens(
      R"({"access_token":"A","refresh_token":"R","expires_in":3600,"token_type":"Bearer","scope":"s"})");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->accessToken, "A");
  EXPECT_EQ(full->refreshToken, "R");
  EXPECT_EQ(full->expiresIn, 3600);
  // A missing refresh_token is allowed and left empty; the access token is required and each
  // field's JSON type is checked.
  Result<SpotifyTokenReply> noRefresh = decodeSpotifyTokens(R"({"access_token":"A","expires_in":60})");
  ASSERT_TRUE(noRefresh.ok());
  EXPECT_EQ(noRefresh->refreshToken, "");
  const std::vector<std::pair<const char*, const char*>> refused = {
      {"nope", "not a JSON object"},
      {R"({"expires_in":60})", "no access token"},
      {R"({"access_token":5})", "\"access_token\" has the wrong type"},
      {R"({"access_token":"A","expires_in":"60"})", "\"expires_in\" has the wrong type"},
  };
  for (const auto& [body, message] : refused) {
    Result<SpotifyTokenReply> reply = decodeSpotifyTokens(body);
    ASSERT_FALSE(reply.ok()) << body;
    EXPECT_EQ(reply.message(), message);
  }
}

}  // namespace
}  // namespace talvo::desktop
