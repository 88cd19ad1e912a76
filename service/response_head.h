// The head of an HTTP answer as libcurl hands it over: one line at a time,
// with a fresh status line for every interim answer and followed redirect.
// Both the request transport and the download engine read heads this way.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "service/http_exchange.h"

namespace talvo::service {

class ResponseHead {
 public:
  enum class Line { Status, Header, End };

  // Takes one line from libcurl's header callback (line ending included).
  // A status line starts a new head and forgets the previous one; the blank
  // line ends the head.
  Line addLine(std::string_view line);

  int status() const { return status_; }
  const Headers& headers() const { return headers_; }
  Headers takeHeaders() { return std::move(headers_); }

  // The head just ended belongs to the final answer: not an interim (1xx)
  // one, and not a redirect that libcurl is about to follow.
  bool isFinal(bool followingRedirects) const;

 private:
  int status_ = 0;
  Headers headers_;
};

// The statuses libcurl follows when it has a Location to go to.
bool isFollowedRedirect(int status);

// libcurl's error text for a failed transfer as one line: its detailed
// message when it left one, else the generic text for the code.
std::string curlErrorText(std::string_view detail, CURLcode code);

}  // namespace talvo::service
