// The lock that makes one launcher of a user the one with the window. The
// hand-off port tells a second start where the running launcher listens, but
// two starts at the same instant both find no listener yet; whichever takes
// this lock opens the window, the other waits for it to listen.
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
// the process; the kernel drops it when the process ends, however it ends.
InstanceLock claimInstanceLock(const std::filesystem::path& file);

// The launcher's lock file: "launcher.lock" beside the hand-off port file.
std::filesystem::path instanceLockFile();

}  // namespace talvo::identity
