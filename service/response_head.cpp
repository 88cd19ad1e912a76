/*
 * Reads an answer's head line by line as libcurl delivers it, starting over at each status line so
 * that only the last head survives redirects and interim answers. It also turns libcurl's error
 * details into single-line texts.
 */
#include "service/response_head.h"

#include <cctype>
#include <cstdlib>

namespace talvo::service {
namespace {

// Only spaces and tabs are trimmed in front but any whitespace behind, which removes the CR LF
// that ends every header line.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Each run of CR, LF and tab becomes one space, leading ones are dropped and trailing spaces
// trimmed; "a\r\n b" becomes "a  b" because the space already in the text is kept.
std::string oneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    bool blank = c == '\r' || c == '\n' || c == '\t';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

ResponseHead::Line ResponseHead::addLine(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    size_t space = line.find(' ');
    // The three characters after the first space are the code: "HTTP/1.1 404 Not Found" gives 404
    // and "HTTP/2 200" gives 200; a line with no space gives 0, which isFinal never treats as
    // final.
    status_ = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
    headers_ = Headers();
    return Line::Status;
  }
  line = trim(line);
  // Because the line is trimmed first, the CR LF blank line counts as the end.
  if (line.empty()) return Line::End;
  size_t colon = line.find(':');
  // A line without a colon adds nothing but still counts as a header line.
  if (colon != std::string_view::npos) headers_.add(line.substr(0, colon), trim(line.substr(colon + 1)));
  return Line::Header;
}

bool ResponseHead::isFinal(bool followingRedirects) const {
  // Below 200 covers interim answers and a head with no readable status.
  if (status_ < 200) return false;
  // A redirect status without a Location is final, because libcurl has nowhere to go.
  return !(followingRedirects && isFollowedRedirect(status_) && headers_.get("Location"));
}

bool isFollowedRedirect(int status) {
  return status == 300 || status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string curlErrorText(std::string_view detail, CURLcode code) {
  std::string text = oneLine(detail);
  // A request that ran out of time while waiting for a free connection gets
  // a detail text naming a host "(nil)" from libcurl 7.88; its generic text
  // for the code says it better.
  if (text.empty() || text.find("'(nil)'") != std::string::npos) return oneLine(curl_easy_strerror(code));
  return text;
}

}  // namespace talvo::service
