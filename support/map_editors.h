// The external map editors and their packages: which editors exist, where an
// extracted package's root is, and whether a folder really holds that
// editor. File-system reads only; no process is started here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace talvo::support {

// One editor package kind.
struct MapEditor {
  std::string name;       // shown in messages, "RSPSi 742 Editor"
  std::string jarPrefix;  // the application JAR in "lib" begins with it
  std::string mainClass;  // fully qualified
  bool requiresJavaFX = false;
};

// "rspsi" or "talvo"; nothing for any other id.
std::optional<MapEditor> findMapEditor(const std::string& id);

// The class entry a JAR must hold: the main class with "." as "/" and
// ".class" appended. Pure.
std::string mapEditorClassEntry(const std::string& mainClass);

// Whether the archive at `jar` holds a file entry named exactly `entry`
// (a directory entry of that name does not count); an archive that can't
// be opened holds nothing.
bool jarContainsMapEditorClass(const std::filesystem::path& jar, const std::string& entry);

// Whether `folder` holds the editor: its "lib" must list ("choose the
// extracted <name> folder containing lib"), one regular "*.jar" there with
// the jar prefix must hold the main class ("this folder is missing the <name>
// application JAR. Choose the complete extracted package"), and an editor
// that needs JavaFX needs "javafx-graphics-*-linux.jar" ("this RSPSi package
// is missing JavaFX for linux/amd64. Choose a package built for this
// computer").
Status checkPackage(const MapEditor& editor, const std::filesystem::path& folder);

// The package root for a candidate folder: it must be absolute ("choose the
// extracted <name> folder"); a folder without "lib" that holds exactly one
// "RSPSi-*" or "talvo-map-editor-*" subfolder stands for that subfolder (an
// archive extracted with its top folder). The root is then checked
// (checkPackage).
Result<std::filesystem::path> packageRoot(const MapEditor& editor, const std::filesystem::path& candidate);

}  // namespace talvo::support
