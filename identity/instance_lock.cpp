#include "identity/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "base/unique_fd.h"
#include "identity/handoff_listener.h"

namespace talvo::identity {

InstanceLock claimInstanceLock(const std::filesystem::path& file) {
  // A lock lives in its descriptor, kept open until the process ends. The
  // launcher only ever takes one; tests take one per home directory.
  static std::mutex mutex;
  static std::map<std::filesystem::path, UniqueFd> held;
  std::lock_guard lock(mutex);
  if (held.count(file) != 0) return InstanceLock::Acquired;

  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return InstanceLock::Unavailable;
  int taken;
  do {
    taken = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) return errno == EWOULDBLOCK ? InstanceLock::HeldElsewhere : InstanceLock::Unavailable;
  held.emplace(file, std::move(fd));
  return InstanceLock::Acquired;
}

std::filesystem::path instanceLockFile() { return handoffPortFile().parent_path() / "launcher.lock"; }

}  // namespace talvo::identity
