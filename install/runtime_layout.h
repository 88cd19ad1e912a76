// Where the private Java runtime lives, what makes it complete, and which
// archive holds it for each system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::install {

// The Java executable below a runtime home: "Contents/Home/bin/java" for
// "darwin", "bin/javaw.exe" for "windows", "bin/java" for any other. Pure.
std::filesystem::path javaRelativePath(std::string_view system);

// A runtime home is complete when "bin/java" and "lib/jvm.cfg" are both there
// (any kind of entry counts).
bool jreLooksValid(const std::filesystem::path& home);

// "Temurin 21 (bundled)" when the private Java executable exists, else
// "not installed".
std::string detectJRE();

struct RuntimeArchive {
  std::string name;      // the file name it is downloaded to, e.g. "jre-linux-x64.zip"
  std::string url;       // where it is downloaded from
  std::string sha256;    // its expected digest; empty when the build names none
  int64_t maxBytes = 0;  // the most the download may bring; 0 lets nothing through
};

struct RuntimeOrigins {
  std::string api;  // the API origin
  std::string web;  // the web origin
  std::string sha256LinuxX64;
  int64_t maxBytes = 0;  // the size limit of every runtime archive
};

// The archive for a system ("linux", "darwin", "windows") and processor
// ("amd64", "arm64"), or "no bundled runtime for %s/%s". Pure.
Result<RuntimeArchive> jreArchiveFor(std::string_view system, std::string_view architecture,
                                     const RuntimeOrigins& origins);
// The same with the build's origins and digests.
Result<RuntimeArchive> jreArchive(std::string_view system, std::string_view architecture);

}  // namespace talvo::install
