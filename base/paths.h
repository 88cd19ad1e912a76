// Where the launcher keeps its files.
#pragma once

#include <filesystem>

namespace talvo {

// The user's home directory: HOME when set, else the password database entry.
// Empty when neither is known.
std::filesystem::path homeDir();

// The per-user install root, home directory then "Talvo". Without a home
// directory the root falls back to "Talvo" in the system's temporary
// directory, so the launcher still runs (without keeping anything useful).
std::filesystem::path installRoot();

}  // namespace talvo
