// The regular expressions the launcher uses, compiled once at process start
// and read-only afterwards (std::regex matching on a const object is safe
// from any thread). Each belongs to the area named beside it.
#pragma once

#include <array>
#include <regex>

namespace talvo {

struct ProcessPatterns {
  std::regex repackId;          // cache repack job and file ids: 32 lower-case hex digits
  std::regex rawSpriteFile;     // file names accepted by the raw sprite import
  std::regex javaCrashLog;      // "hs_err_pid123.log" / "replay_pid123.log"; group 2 is the pid
  std::regex javaMajorVersion;  // the major version in `java -version` output; group 1
  std::regex releaseVersion;    // four-part release versions "1.2.3.4"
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

}  // namespace talvo
