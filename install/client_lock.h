// The client lock: serializes everything that changes the installed client
// bundle and its working directories in the install root ("Talvo.jar" and
// its three companions, "version.txt", "client-recovery" and the
// ".client-…" staging, rollback and reassembly directories).
//
// ensureClient holds it for its whole run; so do the launch-time repair
// (verifyClientForLaunch) and the public restoreRecoveryClient and
// seedBundledClient, so a launch never repairs the bundle while a
// preparation row is replacing it. Not recursive.
//
// Order: a launch takes it inside its launch lock; nothing that holds the
// client lock ever takes the launch lock, so the two can't deadlock. Never
// held together with the runtime or cache locks.
#pragma once

#include <mutex>

namespace talvo::install {

std::mutex& clientLock();

}  // namespace talvo::install
