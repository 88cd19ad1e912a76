/*
 * Turns talvo-invoke's argument words into an Invocation, reading left to right: each method name
 * opens a Call, a following JSON array replaces that call's arguments, and --wait takes the next
 * word as seconds. A later array or --wait overwrites an earlier one. Parsing stops at the first
 * bad word with an Error quoting it.
 */
#include "tools/invoke/invocation.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace talvo::tools {
namespace {

bool isMethodName(const std::string& word) {
  // The first character must be a letter or underscore, so "2x" and "" are rejected.
  if (word.empty() || !(std::isalpha(static_cast<unsigned char>(word.front())) || word.front() == '_')) return false;
  for (char c : word) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

}  // namespace

Result<Invocation> parseInvocation(const std::vector<std::string>& arguments) {
  Invocation invocation;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--wait") {
      if (i + 1 >= arguments.size()) return Error("--wait needs a number of seconds");
      const std::string& text = arguments[++i];
      char* end = nullptr;
      double seconds = std::strtod(text.c_str(), &end);
      // The end pointer must reach the terminator, so "3s" fails; "inf" and "nan" parse but fail
      // isfinite; "1e3" gives 1000.
      if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0) {
        return Error("--wait: not a number of seconds: " + text);
      }
      invocation.waitSeconds = seconds;
    } else if (!word.empty() && word.front() == '[') {
      if (invocation.calls.empty()) return Error("arguments " + word + " come before any method");
      Json args = Json::parse(word, nullptr, false);
      if (args.is_discarded() || !args.is_array())
        return Error("arguments of " + invocation.calls.back().method + " are not a JSON array: " + word);
      invocation.calls.back().args = std::move(args);
    } else if (!word.empty() && word.front() == '-') {
      return Error("unknown option " + word);
    } else if (word.size() > 1 && word.front() == '+' && isMethodName(word.substr(1))) {
      invocation.calls.push_back({word.substr(1), Json::array(), true});
    } else if (!isMethodName(word)) {
      return Error("neither a method name nor a JSON array: " + word);
    } else {
      invocation.calls.push_back({word, Json::array()});
    }
  }
  // "--wait 5" with no method is accepted; "--wait 0" alone leaves nothing to do.
  if (invocation.calls.empty() && invocation.waitSeconds == 0) return Error("no method to call");
  return invocation;
}

}  // namespace talvo::tools
