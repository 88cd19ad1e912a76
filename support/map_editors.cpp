/*
 * Describes the known editors and checks an extracted package on disk. packageRoot normalises a
 * chosen folder and steps into a single top-level package subfolder when "lib" is absent.
 * checkPackage then scans "lib" for the application JAR, opening each candidate through libzip to
 * confirm it holds the main class entry. It also looks for the JavaFX graphics JAR when the editor
 * needs it.
 */
#include "support/map_editors.h"

#include <zip.h>

#include <memory>
#include <system_error>
#include <vector>

namespace talvo::support {
namespace fs = std::filesystem;
namespace {

struct ArchiveClose {
  // The archive is only read, so discarding it closes it without writing anything back.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Only these two top folders are taken for the package of an extracted archive.
bool isPackageFolderName(const std::string& name) {
  return startsWith(name, "RSPSi-") || startsWith(name, "talvo-map-editor-");
}

}  // namespace

std::optional<MapEditor> findMapEditor(const std::string& id) {
  // Fields in order: display name, JAR prefix, main class, whether JavaFX is required.
  if (id == "rspsi") return MapEditor{"RSPSi 742 Editor", "Editor-", "com.rspsi.DesktopLauncher", true};
  if (id == "talvo") return MapEditor{"Talvo Map Editor", "WorldEditor-", "com.rspsi.world.WorldEditor", false};
  return std::nullopt;
}

std::string mapEditorClassEntry(const std::string& mainClass) {
  std::string entry = mainClass;
  for (char& c : entry) {
    // "com.rspsi.DesktopLauncher" becomes "com/rspsi/DesktopLauncher", then
    // "com/rspsi/DesktopLauncher.class" below.
    if (c == '.') c = '/';
  }
  return entry + ".class";
}

bool jarContainsMapEditorClass(const fs::path& jar, const std::string& entry) {
  int error = 0;
  std::unique_ptr<zip_t, ArchiveClose> archive(zip_open(jar.c_str(), ZIP_RDONLY, &error));
  if (!archive) return false;
  // Names compared as stored, so "a/B.class/" (a directory) never matches.
  zip_int64_t index = zip_name_locate(archive.get(), entry.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) return false;
  const char* stored = zip_get_name(archive.get(), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
  return stored != nullptr && !endsWith(stored, "/");
}

Status checkPackage(const MapEditor& editor, const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator lib(folder / "lib", error);
  if (error) return Error("choose the extracted " + editor.name + " folder containing lib");
  const std::string classEntry = mapEditorClassEntry(editor.mainClass);
  bool application = false;
  bool javaFX = false;
  for (const fs::directory_entry& item : lib) {
    // symlink_status: a link is not a regular file here, whatever it points at.
    std::error_code statError;
    // A failed status lookup skips the item rather than failing the whole check.
    if (!fs::is_regular_file(item.symlink_status(statError)) || statError) continue;
    std::string name = item.path().filename().string();
    if (!endsWith(name, ".jar")) continue;
    // Once one JAR has matched, later JARs are not opened; a JAR with the right prefix but without
    // the class entry does not count.
    if (!application && startsWith(name, editor.jarPrefix) && jarContainsMapEditorClass(item.path(), classEntry)) {
      application = true;
    }
    if (startsWith(name, "javafx-graphics-") && endsWith(name, "-linux.jar")) javaFX = true;
  }
  if (!application) {
    return Error("this folder is missing the " + editor.name +
                 " application JAR. Choose the complete extracted package");
  }
  if (editor.requiresJavaFX && !javaFX) {
    return Error("this RSPSi package is missing JavaFX for linux/amd64. Choose a package built for this computer");
  }
  return okStatus();
}

Result<fs::path> packageRoot(const MapEditor& editor, const fs::path& candidate) {
  if (candidate.empty() || !candidate.is_absolute()) return Error("choose the extracted " + editor.name + " folder");
  fs::path folder = candidate.lexically_normal();
  // "/opt/pkg/" normalises to a path with an empty file name, so its parent "/opt/pkg" is taken;
  // "/" stays as it is.
  if (folder.filename().empty() && folder != folder.root_path()) folder = folder.parent_path();
  std::error_code error;
  // symlink_status makes even a dangling "lib" link count as present, so no subfolder is searched.
  if (!fs::exists(fs::symlink_status(folder / "lib", error))) {
    std::vector<fs::path> found;
    fs::directory_iterator items(folder, error);
    if (!error) {
      for (const fs::directory_entry& item : items) {
        std::error_code dirError;
        if (item.is_directory(dirError) && isPackageFolderName(item.path().filename().string())) {
          found.push_back(item.path());
        }
      }
    }
    // With no matching subfolder or several, the candidate stays and checkPackage reports what it
    // lacks; a failure to list the candidate is likewise left to checkPackage.
    if (found.size() == 1) folder = found.front();
  }
  if (Status checked = checkPackage(editor, folder); !checked) return checked.error();
  return folder;
}

}  // namespace talvo::support
