/*
 * Builds the launcher's regular expressions once, on the first call to processPatterns, and hands
 * every caller the same const set. matchesBounded refuses over-long text before any matching
 * starts, and isReleaseVersion checks dotted versions with a plain loop instead of a pattern.
 */
#include "app/config/patterns.h"

namespace talvo {
namespace {

std::regex exact(const char* pattern) { return std::regex(pattern, std::regex::ECMAScript | std::regex::optimize); }

// ECMAScript has no inline "(?i)": those patterns take the icase flag instead.
std::regex anyCase(const char* pattern) {
  return std::regex(pattern, std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
}

ProcessPatterns compile() {
  // Aggregate initialisation fills the fields in declaration order, so each pattern must stay at
  // the position of its field; swapping two lines here silently swaps what the fields match.
  return ProcessPatterns{
      exact("^[0-9a-f]{32}$"),
      exact(R"(^[45]_[0-9]{1,7}_[0-9]{1,7}(?:_frame[0-9]+\.png|\.(?:json|toml))$)"),
      exact(R"(^(hs_err_pid|replay_pid)(\d+)\.log$)"),
      exact(R"((?:java|openjdk) version "([0-9]+))"),
      exact("^[a-f0-9]{40}$"),
      exact("^[a-f0-9]{64}$"),
      exact("^talvo-release-[a-z0-9][a-z0-9-]{2,62}$"),
      exact("^[45]_(0|[1-9][0-9]{0,6})_(0|[1-9][0-9]{0,6})$"),
      exact("^[A-Z0-9]{8,32}$"),
      {
          anyCase(R"(\b(?:Bearer|Bot)\s+[A-Za-z0-9._~+/=|\-]+)"),
          exact(R"(\b[A-Za-z0-9_-]{20,}\.[A-Za-z0-9_-]{6,}\.[A-Za-z0-9_-]{20,}\b)"),
          exact(R"(\b[0-9]+\|[A-Za-z0-9]{30,}\b)"),
          anyCase(
              R"(["']?(?:password|passwd|secret|token|access_token|refresh_token|authorization|cookie)["']?\s*[:=]\s*(?:"[^"]*"|'[^']*'|[^\s,;&]+))"),
          anyCase(R"([?&](?:code|state|ticket|key|token|session)=[^&\s]+)"),
          anyCase(R"((?:[A-Z]:\\Users\\[^\\\s]+|/home/[^/\s]+|/Users/[^/\s]+))"),
      },
  };
}

}  // namespace

const ProcessPatterns& processPatterns() {
  // A function-local static is initialised exactly once, even when the first calls come from
  // several threads at once.
  static const ProcessPatterns patterns = compile();
  return patterns;
}

bool matchesBounded(std::string_view text, const std::regex& pattern, size_t maxLength) {
  if (text.size() > maxLength) return false;
  return std::regex_match(text.begin(), text.end(), pattern);
}

bool isReleaseVersion(std::string_view text) {
  if (text.size() > kMaxReleaseVersionLength) return false;
  int parts = 1;
  bool digitsInPart = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digitsInPart = true;
    } else if (c == '.' && digitsInPart) {
      ++parts;
      digitsInPart = false;
    } else {
      return false;
    }
  }
  return parts == 4 && digitsInPart;
}

}  // namespace talvo
