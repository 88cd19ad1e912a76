// Client release versions: how two versions are ordered, and the version
// text the launcher keeps beside the installed client.
//
// A version is one or more parts separated by ".", each a non-empty run of
// the ASCII digits 0 to 9 read as an unbounded decimal integer, at least one
// of them non-zero. Parts are compared as digit strings without their
// leading zeros, never through an integer type, so no version is too long.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::install {

// The parts of `text` with their leading zeros removed ("0" stays "0"), or
// nothing when `text` is not a version (the empty text included). Pure.
std::optional<std::vector<std::string>> parseClientReleaseVersion(std::string_view text);

struct ClientVersionOrder {
  int order = 0;       // below 0: a is lower; 0: numerically equal; above 0: a is higher
  bool valid = false;  // false when either text is not a version (order is then 0)
};

// The version with fewer parts is lower; with equally many parts the first
// differing part decides numerically. "1.02.0.0" and "1.2.0.0" are equal.
// Pure.
ClientVersionOrder compareClientReleaseVersions(std::string_view a, std::string_view b);

// Writes `version` to install root / "version.txt" (no line feed) with the
// atomic file write, so the file ends with mode 0600 and a link at its name
// is replaced, not followed. Failures are ignored: the file only names the
// last downloaded release; nothing trusts it.
void saveLocalClientVersion(const std::filesystem::path& installRoot, const std::string& version);

// readLocalClientVersion, the reader of that file, belongs to the client
// install's interface and is declared in client_install.h.

}  // namespace talvo::install
