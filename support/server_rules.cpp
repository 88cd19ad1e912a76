/*
 * Pure helpers for the staff console's requests: the rights a ban asks for, its JSON body, the
 * reading of a kick answer, the log-source check and the query string of a log read. None keeps
 * state, so they can be called in any order, and only serverLogQuery calls out, to curl's escaper.
 */
#include "support/server_rules.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace talvo::support {
namespace {

struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};

// Escapes without a curl handle, and the unique_ptr hands the buffer back through curl_free; a
// null result from curl gives an empty string.
std::string queryValue(const std::string& text) {
  std::unique_ptr<char, CurlFree> escaped(curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())));
  return escaped ? std::string(escaped.get()) : std::string();
}

}  // namespace

std::vector<std::string> banPermissions(int64_t hours) {
  if (hours > 0) return {"game.moderation.punish"};
  return {"game.moderation.punish", "game.moderation.permanent-ban"};
}

Json banBody(const std::string& username, const std::string& reason, int64_t hours) {
  Json body{{"username", username}, {"reason", reason}};
  if (hours > 0) body["duration_hours"] = hours;
  return body;
}

Result<std::string> kickOutcome(const KickResponse& response) {
  if (response.Ok) return response.Message;
  if (!response.ErrorText.empty()) return Error(response.ErrorText);
  if (!response.Message.empty()) return Error(response.Message);
  return Error("kick failed");
}

Status checkServerLogSource(const std::string& source) {
  if (source == "game" || source == "login") return okStatus();
  return Error("unknown server log source: " + source);
}

std::string serverLogQuery(const std::string& cursor, int64_t offset, int64_t limit) {
  std::string query;
  if (!cursor.empty()) query = "cursor=" + queryValue(cursor) + "&";
  // Example: limit 500 becomes 1024 and 200000 becomes 131072, while offset -5 becomes 0; with an
  // empty cursor the query starts at "limit=".
  query += "limit=" + std::to_string(std::clamp(limit, kMinServerLogLimit, kMaxServerLogLimit));
  query += "&offset=" + std::to_string(std::max<int64_t>(offset, 0));
  return query;
}

}  // namespace talvo::support
