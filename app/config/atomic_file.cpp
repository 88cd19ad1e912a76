#include "app/config/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/unique_fd.h"

namespace talvo {
namespace {

// Removes the temporary name on every way out but a successful rename. After
// the rename the name is free again and may already belong to another
// writer's temporary file, so it must not be unlinked then.
class TempName {
 public:
  explicit TempName(std::string path) : path_(std::move(path)) {}
  TempName(const TempName&) = delete;
  TempName& operator=(const TempName&) = delete;
  ~TempName() {
    if (!renamed_) ::unlink(path_.c_str());
  }
  const std::string& path() const { return path_; }
  void markRenamed() { renamed_ = true; }

 private:
  std::string path_;
  bool renamed_ = false;
};

}  // namespace

Status writeLauncherFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  std::string pattern = (dir / ".talvo-save-XXXXXX").string();
  // mkostemp creates the file exclusively with mode 0600.
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Error("create temporary file in " + dir.string() + ": " + errnoText());
  TempName temp(pattern);
  UniqueFd file(fd);

  if (Status written = writeAll(file.get(), bytes); !written) {
    return written.error().wrap("write " + temp.path());
  }
  if (mode != 0600 && ::fchmod(file.get(), mode) != 0) return Error("chmod " + temp.path() + ": " + errnoText());
  if (::fsync(file.get()) != 0) return Error("sync " + temp.path() + ": " + errnoText());
  if (Status closed = file.close(); !closed) return Error("close " + temp.path() + ": " + closed.message());
  if (std::rename(temp.path().c_str(), path.c_str()) != 0) {
    return Error("rename " + temp.path() + " to " + path.string() + ": " + errnoText());
  }
  temp.markRenamed();
  return okStatus();
}

}  // namespace talvo
