// Where the installed game lives inside the install root.
#pragma once

#include <filesystem>

namespace talvo {

// install root / "Talvo.jar": the verified game client.
std::filesystem::path clientJarPath();
// install root / "jre" / "bin" / "java": the private Java runtime's launcher.
std::filesystem::path javaBinPath();
// install root / "jre".
std::filesystem::path jreDir();
// install root / "game": the game cache.
std::filesystem::path gameCacheDir();

}  // namespace talvo
