#include "support/redact_support.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace talvo::support {
namespace {

constexpr std::string_view kMask = "[REDACTED]";

// Written in PCRE's syntax, so inline flags and word boundaries mean what
// they say. Matching runs on bytes (no UTF mode): invalid UTF-8 in a log
// never stops the redaction.
constexpr std::array<const char*, 6> kPatterns = {
    // an authorisation value
    R"((?i)\b(?:Bearer|Bot)\s+[A-Za-z0-9._~+/=|\-]+)",
    // signed web tokens and bot tokens: three URL-safe base64 segments
    R"(\b[A-Za-z0-9_-]{20,}\.[A-Za-z0-9_-]{6,}\.[A-Za-z0-9_-]{20,}\b)",
    // personal access tokens: "<id>|<secret>"
    R"(\b[0-9]+\|[A-Za-z0-9]{30,}\b)",
    // a sensitive key with its value
    R"((?i)["']?(?:password|passwd|secret|token|access_token|refresh_token|authorization|cookie)["']?\s*[:=]\s*(?:"[^"]*"|'[^']*'|[^\s,;&]+))",
    // a sensitive query parameter with its value
    R"((?i)[?&](?:code|state|ticket|key|token|session)=[^&\s]+)",
    // a home directory that names its user
    R"((?i)(?:[A-Z]:\\Users\\[^\\\s]+|/home/[^/\s]+|/Users/[^/\s]+))",
};

// Generous for these patterns on a bounded input; a match that would need
// more is treated as a failure (below), never as "nothing to hide".
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 10'000;

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;

class Patterns {
 public:
  Patterns() {
    for (size_t i = 0; i < kPatterns.size(); ++i) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      pcre2_code* code =
          pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPatterns[i]), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
      if (code == nullptr) throw std::logic_error("redaction pattern does not compile");
      pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // an interpreter fallback is fine
      codes_[i].reset(code);
    }
    context_.reset(pcre2_match_context_create(nullptr));
    pcre2_set_match_limit(context_.get(), kMatchLimit);
    pcre2_set_depth_limit(context_.get(), kDepthLimit);
  }

  // Compiled code and the match context are only read after construction,
  // which PCRE2 allows from any number of threads.
  const std::array<Code, kPatterns.size()>& codes() const { return codes_; }
  pcre2_match_context* context() const { return context_.get(); }

 private:
  std::array<Code, kPatterns.size()> codes_;
  std::unique_ptr<pcre2_match_context, MatchContextFree> context_;
};

const Patterns& patterns() {
  static const Patterns compiled;
  return compiled;
}

std::string replaceLiteral(std::string_view text, std::string_view needle) {
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, from)) {
    out.append(text.substr(from, at - from)).append(kMask);
    from = at + needle.size();
  }
  out.append(text.substr(from));
  return out;
}

// Every non-overlapping match replaced. A matching failure (a limit reached)
// masks the rest of the text: better to lose a tail of a log than to send it
// unchecked.
std::string replaceMatches(const std::string& text, const pcre2_code* code, pcre2_match_context* context) {
  std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create_from_pattern(code, nullptr));
  std::string out;
  out.reserve(text.size());
  auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  PCRE2_SIZE from = 0;
  while (from <= text.size()) {
    int found = pcre2_match(code, subject, text.size(), from, 0, data.get(), context);
    if (found == PCRE2_ERROR_NOMATCH) break;
    if (found < 0) {
      out.append(kMask);
      return out;
    }
    PCRE2_SIZE* span = pcre2_get_ovector_pointer(data.get());
    out.append(text, from, span[0] - from).append(kMask);
    // None of the patterns can match nothing; step on regardless if one did.
    from = span[1] > span[0] ? span[1] : span[1] + 1;
    if (span[1] == span[0] && span[0] < text.size()) out.push_back(text[span[0]]);
  }
  if (from < text.size()) out.append(text, from);
  return out;
}

}  // namespace

std::string redactSupport(std::string_view text, std::string_view token) {
  text = text.substr(0, kRedactInputLimit);
  std::string out = token.size() > 8 ? replaceLiteral(text, token) : std::string(text);
  const Patterns& compiled = patterns();
  for (const Code& code : compiled.codes()) out = replaceMatches(out, code.get(), compiled.context());
  return out;
}

}  // namespace talvo::support
