// The one place that changes the installed client bundle: the old files are
// displaced into a rollback directory, the new ones placed, and the result
// verified where it lies, with every interruption recoverable from what is
// left on disk.
//
// In the install root R:
//   ".client-release-rollback"    (0700) files displaced by an install in
//                                 progress; outlives a failed or interrupted
//                                 install, for the recovery to read
//   ".client-release-interrupted" (0700) the recovery's reassembly area
//   "client-recovery"             (0700) a copy of the verified bundle the
//                                 latest install replaced ("….new" while it
//                                 is being made)
//
// The caller holds the client lock (client_lock.h). Blocks; any thread.
#pragma once

#include <filesystem>

#include "base/result.h"
#include "install/release_trust.h"

namespace talvo::install {

// Installs the bundle in `staged` (its files are moved, not copied) into
// `installRoot`:
//   1. the staged bundle must verify (its error is returned): nothing
//      unverified is ever placed;
//   2. recoverInterruptedTrustedClientInstall (its error is returned);
//   3. when the current bundle verifies, it is copied to "client-recovery"
//      ("preserve last verified client: %w", "commit verified client
//      recovery: %w");
//   4. the rollback directory is made (it must not exist; "mkdir PATH: cause");
//   5. the current files are moved into it in swap order (client last);
//      failure: "preserve current client bundle: %w" (an examination error
//      is returned as it is);
//   6. the staged files are moved into place in swap order; failure:
//      "install trusted client bundle: %w";
//   7. the installed bundle must verify, else "verify installed client
//      bundle: %w"; then the rollback directory is removed.
// A failure in steps 5 to 7 first undoes what was done: placed files are
// deleted and displaced ones moved back. The rollback directory stays for
// the next recovery.
Status installTrustedClientBundle(const std::filesystem::path& staged, const std::filesystem::path& installRoot,
                                  const ReleaseTrust& trust = builtInReleaseTrust());

// Finishes or reverses an install that a crash or a failure left behind:
//   - no rollback directory: nothing to do; another examination error is
//     returned; a rollback path that is no directory fails with "client
//     rollback path is not a directory";
//   - the bundle in R verifies (the install had completed): the rollback
//     directory is removed (its error is returned);
//   - otherwise the previous bundle is reassembled in the reassembly area,
//     each file in copy order from the rollback directory when it is there,
//     else from R ("reconstruct interrupted client bundle: %w"), verified,
//     and moved back into R, each file replacing its namesake in one rename
//     ("restore interrupted client bundle: %w"); the rollback directory is
//     removed (its error is returned) and R verified again ("verify restored
//     interrupted client bundle: %w").
// When the previous bundle can't have verified, because one of its files is
// in neither place or because the reassembly does not verify ("interrupted
// client rollback is not trusted: …", logged), there is no verified client
// to return to: the displaced files are moved back as they were and the
// rollback directory removed, so the next install can proceed instead of
// failing on the same leftovers for ever.
Status recoverInterruptedTrustedClientInstall(const std::filesystem::path& installRoot,
                                              const ReleaseTrust& trust = builtInReleaseTrust());

}  // namespace talvo::install
