// Checks on the error texts the page shows.
#pragma once

#include <cctype>
#include <string>

namespace talvo::testing {

inline bool isOneLine(const std::string& text) {
  return !text.empty() && text.find_first_of("\r\n") == std::string::npos;
}

// libcurl words a time-out by the stage it hit: "Operation timed out after
// …", "SSL connection timeout", "Timeout was reached".
inline bool mentionsTimeOut(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("timed out") != std::string::npos || text.find("timeout") != std::string::npos;
}

}  // namespace talvo::testing
