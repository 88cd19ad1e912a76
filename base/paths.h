// Where the launcher keeps its files.
#pragma once

#include <filesystem>

#include "base/result.h"

namespace talvo {

inline constexpr const char kNoHomeDirectory[] = "could not resolve user home directory";

// The user's home directory: HOME when set, else the password database entry.
// Empty when neither is known.
std::filesystem::path homeDir();

// The per-user install root, home directory then "Talvo". Empty without a
// home directory: the launcher keeps no files then, never in a directory
// that other users share (such as the temporary directory).
std::filesystem::path installRoot();

// Makes sure the install root exists; a missing one is created with mode
// 0700 (the home directory itself must exist). kNoHomeDirectory without a
// home directory. Any thread.
Status ensureInstallRoot();

}  // namespace talvo
