/*
 * Copies verified client bundles and writes staged files durably. copyTrustedClientBundle verifies
 * the source, copies the four files into a new directory and verifies the copy in place, removing
 * the directory on any later failure. writeSyncedFile creates a file exclusively, writes and
 * fsyncs it, and unlinks it if any step fails.
 */
#include "install/client_bundle_copy.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "base/unique_fd.h"
#include "install/client_bundle.h"
#include "install/client_layout.h"
#include "install/fs_ops.h"
#include "install/tree_copy.h"

namespace talvo::install {

Status copyTrustedClientBundle(const std::filesystem::path& source, const std::filesystem::path& destination,
                               const ReleaseTrust& trust) {
  if (Result<TrustedClientBundle> verified = readTrustedClientBundle(source, trust); !verified) {
    return verified.error();
  }
  // mkdir fails if `destination` exists, so an existing directory is never filled or removed.
  if (::mkdir(destination.c_str(), 0700) != 0) return Error("mkdir " + destination.string() + ": " + errnoText());
  for (const char* name : kClientCopyOrder) {
    if (Status copied = copyRegularFile(source / name, destination / name, 0644); !copied) {
      (void)removeTree(destination);
      return copied;
    }
  }
  // The source is verified a second time through the copy, since only the bytes now at
  // `destination` count.
  if (Result<TrustedClientBundle> copy = readTrustedClientBundle(destination, trust); !copy) {
    (void)removeTree(destination);
    return copy.error();
  }
  return okStatus();
}

Status writeSyncedFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  // Nothing of ours is there to remove: the name may belong to someone else.
  if (!file.valid()) return Error("open " + path.string() + ": " + errnoText());
  Status written = writeAll(file.get(), bytes);
  if (!written) {
    written = written.error().wrap("write " + path.string());
  } else if (::fsync(file.get()) != 0) {
    written = Error("sync " + path.string() + ": " + errnoText());
  }
  // A close error is reported only when nothing failed before it, so the first error is the one
  // returned.
  if (Status closed = file.close(); written && !closed) written = closed.error().wrap("close " + path.string());
  // Only reached after our own O_EXCL create succeeded, so the name being unlinked is the file
  // made here.
  if (!written) ::unlink(path.c_str());
  return written;
}

}  // namespace talvo::install
