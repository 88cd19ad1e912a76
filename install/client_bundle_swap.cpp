#include "install/client_bundle_swap.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "app/config/launcher_log.h"
#include "base/unique_fd.h"
#include "install/client_bundle.h"
#include "install/client_bundle_copy.h"
#include "install/client_layout.h"
#include "install/client_swap_probe.h"
#include "install/file_digest_memo.h"
#include "install/fs_ops.h"
#include "install/staging_guard.h"
#include "install/tree_copy.h"

namespace talvo::install {
namespace {

namespace fs = std::filesystem;

// Set only by tests, before the operation they observe.
std::atomic<ClientSwapProbe> swapProbe{nullptr};  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void step(std::string_view what, const char* file = nullptr) {
  if (swapProbe.load() == nullptr) return;
  clientSwapStep(file == nullptr ? std::string(what) : std::string(what) + " " + file);
}

// Whether anything is at `path` (links are not followed); an error other
// than absence is returned.
Result<bool> present(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  if (errno == ENOENT) return false;
  return Error("lstat " + path.string() + ": " + errnoText());
}

// Makes the renames in `directory` durable. Best effort: a crash of the
// process never needs it, only a loss of power, and failing an install that
// is complete in every other respect would help no one.
void syncDirectory(const fs::path& directory) {
  UniqueFd handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle.valid()) (void)::fsync(handle.get());
}

// Moves `from` over `to` in one rename, so `to` is never missing on the way;
// only a directory in the way has to be removed first.
Status replaceEntry(const fs::path& from, const fs::path& to) {
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    if (Status removed = removeTree(to); !removed) return removed;
  }
  return renameEntry(from, to);
}

struct SwapRecord {
  std::vector<const char*> displaced;
  std::vector<const char*> placed;
};

// Placed files leave, displaced ones come back. Errors are ignored: the
// rollback directory stays, and the next recovery starts from whatever is
// left.
void undo(const fs::path& installRoot, const fs::path& rollback, const SwapRecord& record) {
  for (const char* name : record.placed) ::unlink((installRoot / name).c_str());
  for (const char* name : record.displaced) {
    if (entryExists(rollback / name)) (void)clientDigestMemo().rename(rollback / name, installRoot / name);
  }
  syncDirectory(installRoot);
  step("undone");
}

// Keeps a copy of the verified bundle that is about to be replaced.
Status preserveRecoveryCopy(const fs::path& installRoot, const ReleaseTrust& trust) {
  fs::path next = installRoot / kRecoveryNextDir;
  (void)removeTree(next);
  if (Status copied = copyTrustedClientBundle(installRoot, next, trust); !copied) {
    return copied.error().wrap("preserve last verified client");
  }
  (void)removeTree(installRoot / kRecoveryDir);
  if (Status committed = renameEntry(next, installRoot / kRecoveryDir); !committed) {
    return committed.error().wrap("commit verified client recovery");
  }
  step("recovery preserved");
  return okStatus();
}

// The previous bundle can't have verified: its displaced files go back as
// they were and the rollback directory goes, so that it no longer blocks
// every install that follows.
Status putBackUnverifiedBundle(const fs::path& installRoot, const fs::path& rollback, const std::string& why) {
  logLine("client install recovery: " + why + "; put the displaced files back as they were");
  for (const char* name : kClientCopyOrder) {
    Result<bool> displaced = present(rollback / name);
    if (!displaced) return displaced.error();
    if (!*displaced) continue;
    if (Status restored = replaceEntry(rollback / name, installRoot / name); !restored) {
      return restored.error().wrap("restore interrupted client bundle");
    }
    step("put back", name);
  }
  syncDirectory(installRoot);
  return removeTree(rollback);
}

}  // namespace

void setClientSwapProbe(ClientSwapProbe probe) { swapProbe.store(probe); }

void clientSwapStep(std::string_view step) {
  if (ClientSwapProbe probe = swapProbe.load(); probe != nullptr) probe(step);
}

Status installTrustedClientBundle(const fs::path& staged, const fs::path& installRoot, const ReleaseTrust& trust) {
  if (Result<TrustedClientBundle> incoming = readTrustedClientBundle(staged, trust); !incoming) {
    return incoming.error();
  }
  if (Status recovered = recoverInterruptedTrustedClientInstall(installRoot, trust); !recovered) return recovered;
  if (readTrustedClientBundle(installRoot, trust).ok()) {
    if (Status preserved = preserveRecoveryCopy(installRoot, trust); !preserved) return preserved;
  }

  fs::path rollback = installRoot / kRollbackDir;
  if (::mkdir(rollback.c_str(), 0700) != 0) return Error("mkdir " + rollback.string() + ": " + errnoText());
  step("rollback created");

  SwapRecord record;
  for (const char* name : kClientSwapOrder) {
    Result<bool> current = present(installRoot / name);
    if (!current) {
      undo(installRoot, rollback, record);
      return current.error();
    }
    if (!*current) continue;
    if (Status moved = clientDigestMemo().rename(installRoot / name, rollback / name); !moved) {
      undo(installRoot, rollback, record);
      return moved.error().wrap("preserve current client bundle");
    }
    record.displaced.push_back(name);
    step("displaced", name);
  }
  // The displaced files must be found in the rollback directory after a
  // loss of power before anything new takes their place. A first install
  // displaced nothing, and an empty rollback directory, there or not, tells
  // a recovery nothing.
  if (!record.displaced.empty()) {
    syncDirectory(rollback);
    syncDirectory(installRoot);
  }

  for (const char* name : kClientSwapOrder) {
    // Placed by rename: the verified bytes themselves move, nothing is
    // copied, and their digest stays known while they stay unchanged.
    if (Status moved = clientDigestMemo().rename(staged / name, installRoot / name); !moved) {
      undo(installRoot, rollback, record);
      return moved.error().wrap("install trusted client bundle");
    }
    record.placed.push_back(name);
    step("placed", name);
  }
  syncDirectory(installRoot);

  if (Result<TrustedClientBundle> installed = readTrustedClientBundle(installRoot, trust); !installed) {
    undo(installRoot, rollback, record);
    return installed.error().wrap("verify installed client bundle");
  }
  step("installed verified");
  (void)removeTree(rollback);
  return okStatus();
}

Status recoverInterruptedTrustedClientInstall(const fs::path& installRoot, const ReleaseTrust& trust) {
  // A reassembly area outlives only a recovery that was itself interrupted;
  // whatever it holds is a copy, and it may be as large as the client.
  (void)removeTree(installRoot / kInterruptedDir);
  fs::path rollback = installRoot / kRollbackDir;
  struct stat info {};
  if (::lstat(rollback.c_str(), &info) != 0) {
    if (errno == ENOENT) return okStatus();
    return Error("lstat " + rollback.string() + ": " + errnoText());
  }
  if (!S_ISDIR(info.st_mode)) return Error("client rollback path is not a directory");

  if (readTrustedClientBundle(installRoot, trust).ok()) return removeTree(rollback);

  StagingGuard reassembly(installRoot / kInterruptedDir);
  if (::mkdir(reassembly.path().c_str(), 0700) != 0) {
    return Error("mkdir " + reassembly.path().string() + ": " + errnoText());
  }
  for (const char* name : kClientCopyOrder) {
    // The displaced copy is the previous bundle's own file; one still in R
    // was never displaced.
    Result<bool> displaced = present(rollback / name);
    if (!displaced) return displaced.error();
    fs::path source = *displaced ? rollback / name : installRoot / name;
    if (!*displaced) {
      Result<bool> kept = present(source);
      if (!kept) return kept.error();
      if (!*kept) {
        return putBackUnverifiedBundle(installRoot, rollback, std::string("the previous bundle had no ") + name);
      }
    }
    if (Status copied = copyRegularFile(source, reassembly.path() / name, 0644); !copied) {
      return copied.error().wrap("reconstruct interrupted client bundle");
    }
  }
  if (Result<TrustedClientBundle> previous = readTrustedClientBundle(reassembly.path(), trust); !previous) {
    return putBackUnverifiedBundle(installRoot, rollback,
                                   previous.error().wrap("interrupted client rollback is not trusted").message());
  }
  step("reassembled");

  for (const char* name : kClientCopyOrder) {
    if (Status restored = replaceEntry(reassembly.path() / name, installRoot / name); !restored) {
      return restored.error().wrap("restore interrupted client bundle");
    }
    step("restored", name);
  }
  syncDirectory(installRoot);
  if (Status removed = removeTree(rollback); !removed) return removed;
  step("rollback removed");
  if (Result<TrustedClientBundle> restored = readTrustedClientBundle(installRoot, trust); !restored) {
    return restored.error().wrap("verify restored interrupted client bundle");
  }
  return okStatus();
}

}  // namespace talvo::install
