// The launcher log: "launcher.log" in the install root, one line per message,
// "<RFC 3339 local time> <message>\n". The file only grows.
#pragma once

#include <filesystem>
#include <string_view>

namespace talvo {

std::filesystem::path logPath();

// Appends one line. Never fails: when the file can't be opened (no home
// directory, a link in its place) the message is dropped. The install root
// is created 0700 when missing and the file 0600. Each line is a single append-mode write, so lines written by
// concurrent tasks never interleave.
void logLine(std::string_view message);

}  // namespace talvo
