// Finding a Java runtime for the external map editors: version 17 or newer,
// the launcher's private runtime first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvo::support {

inline constexpr int kMinMapEditorJava = 17;

// The major version in `java -version` output ("openjdk version \"21.0.2\""
// gives 21), looked for in the first 4 KiB; nothing when absent. Pure.
std::optional<int> javaMajorVersion(std::string_view output);

// The first candidate that is an absolute path, exits with 0 for
// "-version" within 3 seconds (one that takes longer is killed and reaped)
// and reports version 17 or newer: `privateJava`, then "$JAVA_HOME/bin/java"
// when JAVA_HOME is absolute, then "java" on the search path. Otherwise "map
// editors require Java 17 or newer. Install Java 21 or restart Talvo
// Launcher to repair its Java runtime". Runs on the calling thread.
Result<std::filesystem::path> findMapEditorJava(const std::filesystem::path& privateJava);

}  // namespace talvo::support
