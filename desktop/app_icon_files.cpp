/*
 * Manages the icon files on disk. The icons embedded in the program are read from the frontend
 * files, and extractAppIcons copies them into a folder through writeAppIcon. writeAppIcon leaves
 * alone any file that already holds the same bytes. updateAppIconShortcuts puts the season's PNG
 * into the user's hicolor theme. makeDirectories builds any missing folders first, one path
 * component at a time.
 */
#include "desktop/app_icon_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/paths.h"
#include "base/process.h"
#include "base/unique_fd.h"
#include "frontend/frontend_files.h"

namespace talvo::desktop {
namespace {

namespace fs = std::filesystem;

Error systemError(const std::string& context, int code) { return Error(context + ": " + std::strerror(code)); }

// The size is compared first, so a file is read whole only when its size matches; any error counts
// as not holding the bytes, which leads to a rewrite.
bool holdsExactly(const fs::path& path, std::string_view bytes) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  if (error || size != bytes.size()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return held == bytes;
}

// Creates `dir` and its missing parents with mode 0755.
Status makeDirectories(const fs::path& dir) {
  std::error_code error;
  fs::path built;
  // For "/a/b", built goes "/", "/a", "/a/b"; a failed is_directory check just falls through to
  // mkdir, and EEXIST is accepted so a folder made meanwhile is not an error.
  for (const fs::path& part : dir) {
    built /= part;
    if (fs::is_directory(built, error)) continue;
    if (::mkdir(built.c_str(), 0755) != 0 && errno != EEXIST) return systemError("mkdir " + built.string(), errno);
  }
  return okStatus();
}

}  // namespace

std::string appIconBytes(const std::string& season, const std::string& extension) {
  auto bytes = frontendFiles().read("assets/icons/" + season + "." + extension);
  if (!bytes) {
    std::fprintf(stderr, "bundled Talvo icon missing: %s.%s\n", season.c_str(), extension.c_str());
    std::abort();
  }
  return std::move(*bytes);
}

fs::path appIconPath(const std::string& season, const std::string& extension) {
  return installRoot() / "icons" / (season + "." + extension);
}

Status writeAppIcon(const fs::path& path, std::string_view bytes) {
  if (holdsExactly(path, bytes)) return okStatus();
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) return systemError("write " + path.string(), errno);
  size_t written = 0;
  // write may write fewer bytes than asked, so the loop continues from the offset; EINTR retries
  // the same write.
  while (written < bytes.size()) {
    ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("write " + path.string(), errno);
    }
    written += static_cast<size_t>(n);
  }
  // The mode given to open applies only when the file is created and is masked by the umask, so
  // fchmod sets 0644 on existing files too.
  if (::fchmod(fd.get(), 0644) != 0) return systemError("chmod " + path.string(), errno);
  // release() hands the descriptor over so its close error can be reported and UniqueFd does not
  // close it a second time.
  if (::close(fd.release()) != 0) return systemError("close " + path.string(), errno);
  return okStatus();
}

Status extractAppIcons(const fs::path& dir) {
  if (Status made = makeDirectories(dir); !made) return made;
  // Three seasons times two extensions gives six files; a failure returns at once, leaving the
  // files written before it in place.
  for (const char* season : kAppIconSeasons) {
    for (const char* extension : {"png", "ico"}) {
      if (Status wrote = writeAppIcon(dir / (std::string(season) + "." + extension), appIconBytes(season, extension));
          !wrote) {
        return wrote;
      }
    }
  }
  return okStatus();
}

Result<fs::path> dataHome() {
  // An empty XDG_DATA_HOME is treated the same as an unset one.
  if (const char* xdg = ::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') return fs::path(xdg);
  fs::path home = homeDir();
  if (home.empty()) return Error("home directory: not known");
  return home / ".local" / "share";
}

Status updateAppIconShortcuts(const std::string& season) {
  auto data = dataHome();
  if (!data) return data.error();
  fs::path hicolor = *data / "icons" / "hicolor";
  fs::path apps = hicolor / "512x512" / "apps";
  if (Status made = makeDirectories(apps); !made) return made;
  if (Status wrote = writeAppIcon(apps / "talvo.png", appIconBytes(season, "png")); !wrote) return wrote;
  if (auto tool = findExecutable("gtk-update-icon-cache")) {
    // Some desktops show the new icon only after the cache is rebuilt; a
    // failure just means they show it later.
    (void)runProcess({{*tool, "--force", "--ignore-theme-index", hicolor.string()},
                      std::nullopt,
                      std::chrono::seconds(30),
                      std::nullopt});
  }
  return okStatus();
}

}  // namespace talvo::desktop
