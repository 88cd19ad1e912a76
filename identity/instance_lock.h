// The lock that makes one launcher of a user the one with the window. A start
// that takes it is the only launcher and opens the window without talking to
// any port; only a start that finds it held elsewhere looks for the running
// launcher's hand-off port. Only the holder publishes that port.
#pragma once

#include <filesystem>

namespace talvo::identity {

enum class InstanceLock {
  Acquired,       // this process owns the window from now until it ends
  HeldElsewhere,  // another live launcher holds it
  Unavailable,    // the lock file can't be opened: nobody can tell
};

// Tries, without waiting, to take an exclusive lock on `file` (created with
// mode 0600 and its directories). Once acquired it is held for the rest of
// the process (asking again answers Acquired); the kernel drops it when the
// process ends, however it ends. Any thread may call.
InstanceLock claimInstanceLock(const std::filesystem::path& file);

// The launcher's lock file: "launcher.lock" beside the hand-off port file.
std::filesystem::path instanceLockFile();

}  // namespace talvo::identity
