// The regular expressions the launcher uses, compiled once at process start
// and read-only afterwards (std::regex matching on a const object is safe
// from any thread). Each belongs to the area named beside it.
//
// std::regex matches by recursion, about one stack frame per character, so
// a long enough text overflows the stack. Text from outside (the services,
// files, the bridge, links) is therefore only matched through
// matchesBounded; the dotted release version, the one shape with an
// unbounded run in it, has a scanner instead of a pattern.
#pragma once

#include <array>
#include <cstddef>
#include <regex>
#include <string_view>

namespace talvo {

struct ProcessPatterns {
  std::regex repackId;          // cache repack job and file ids: 32 lower-case hex digits
  std::regex rawSpriteFile;     // file names accepted by the raw sprite import
  std::regex javaCrashLog;      // "hs_err_pid123.log" / "replay_pid123.log"; group 2 is the pid
  std::regex javaMajorVersion;  // the major version in `java -version` output; group 1
  std::regex hex40;             // 40-digit lower-case hexadecimal digests
  std::regex sha256Hex;         // SHA-256 digests in lower-case hexadecimal
  std::regex releaseKeyId;      // "talvo-release-..." key identifiers
  std::regex spriteGroupKey;    // sprite group keys "4_12_0"
  std::regex supportTicketId;   // support ticket ids
  // Scrubbing support reports, applied in this order.
  std::array<std::regex, 6> redaction;
};

// The one set of patterns; the first call compiles them (start-up makes it).
const ProcessPatterns& processPatterns();

// Whether all of `text` matches `pattern`; false without matching when the
// text is longer than `maxLength` bytes. Pure.
bool matchesBounded(std::string_view text, const std::regex& pattern, size_t maxLength);

// The longest release version accepted.
inline constexpr size_t kMaxReleaseVersionLength = 64;

// A four-part release version "1.2.3.4": four non-empty runs of the digits
// 0 to 9 joined by ".", at most kMaxReleaseVersionLength bytes in all. A
// scanner, not a pattern: no recursion whatever the text. Pure.
bool isReleaseVersion(std::string_view text);

}  // namespace talvo
