/*
 * Builds the fixed client, runtime and cache locations by appending constant names to
 * installRoot().
 */
#include "install/install_paths.h"

#include "base/paths.h"

namespace talvo {

std::filesystem::path clientJarPath() { return installRoot() / "Talvo.jar"; }
std::filesystem::path jreDir() { return installRoot() / "jre"; }
// Built from jreDir(), so the launcher always follows the runtime directory's location.
std::filesystem::path javaBinPath() { return jreDir() / "bin" / "java"; }
std::filesystem::path gameCacheDir() { return installRoot() / "game"; }

}  // namespace talvo
