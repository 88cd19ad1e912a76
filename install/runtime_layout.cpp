/*
 * Maps a system and processor to the runtime's Java path and its download archive, and tests an
 * installed runtime home by two marker files.
 */
#include "install/runtime_layout.h"

#include "build_settings.h"
#include "install/fs_ops.h"
#include "install/install_paths.h"

namespace talvo::install {

std::filesystem::path javaRelativePath(std::string_view system) {
  if (system == "darwin") return std::filesystem::path("Contents") / "Home" / "bin" / "java";
  if (system == "windows") return std::filesystem::path("bin") / "javaw.exe";
  return std::filesystem::path("bin") / "java";
}

bool jreLooksValid(const std::filesystem::path& home) {
  return entryExists(home / "bin" / "java") && entryExists(home / "lib" / "jvm.cfg");
}

// Only the executable is checked, not the full home test that jreLooksValid does.
std::string detectJRE() { return entryExists(javaBinPath()) ? "Temurin 21 (bundled)" : "not installed"; }

Result<RuntimeArchive> jreArchiveFor(std::string_view system, std::string_view architecture,
                                     const RuntimeOrigins& origins) {
  Error none("no bundled runtime for " + std::string(system) + "/" + std::string(architecture));
  std::string word;
  // The archive names use "x64" for "amd64". Any other processor ends here with the error.
  if (architecture == "amd64") {
    word = "x64";
  } else if (architecture == "arm64") {
    word = "arm64";
  } else {
    return none;
  }
  if (system == "linux" || system == "darwin") {
    std::string name = (system == "linux" ? "jre-linux-" : "jre-macos-") + word + ".zip";
    // Only linux x64 gets a digest. Every other archive carries an empty one, which
    // downloadAndUnpack refuses before fetching. For example, linux/arm64 gives
    // "jre-linux-arm64.zip" under api + "/runtimes/" with no digest.
    std::string sha256 = system == "linux" && word == "x64" ? origins.sha256LinuxX64 : "";
    return RuntimeArchive{name, origins.api + "/runtimes/" + name, sha256, origins.maxBytes};
  }
  // Windows comes only as x64 and from the web origin. It is saved as "jre-windows-x64.zip" but
  // fetched as "jre-win64.zip". Windows arm64 falls through to the error.
  if (system == "windows" && word == "x64") {
    return RuntimeArchive{"jre-windows-x64.zip", origins.web + "/jre-win64.zip", "", origins.maxBytes};
  }
  return none;
}

Result<RuntimeArchive> jreArchive(std::string_view system, std::string_view architecture) {
  return jreArchiveFor(
      system, architecture,
      RuntimeOrigins{build::kApiOrigin, build::kWebOrigin, build::kJreSha256LinuxX64, build::kJreMaxBytes});
}

}  // namespace talvo::install
